// Which code the passes run: their vector kernels (SSE2, the baseline of
// both targets), each equal to the scalar pass that defines it, or, in a
// build with MORVEND_BOUNDARY_SCALAR (cmake -DMORVEND_BOUNDARY_SCALAR=ON)
// or on a target without SSE2, the scalar passes themselves.
#ifndef BOUNDARY_KERNELS_H
#define BOUNDARY_KERNELS_H

#if defined(__SSE2__) && !defined(MORVEND_BOUNDARY_SCALAR)
#define BOUNDARY_VECTOR_KERNELS 1
#else
#define BOUNDARY_VECTOR_KERNELS 0
#endif

#endif

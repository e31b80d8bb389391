/*
 * Loads a picture and the pen, serves them over HTTP until the server stops, and turns the outcome
 * into an exit code. An optional timer thread stops the server after a set time; it shares a
 * mutex, a condition variable and a done flag with the main thread.
 */
#include "serve.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>

#include "module_folder.h"
#include "pen_server.h"

namespace morvend::tool {
namespace {

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "morvend serve: %s\n", message.c_str());
  return code;
}

}  // namespace

int ServeMain(const ServeOptions& options, const char* self) {
  std::string error;
  const std::string image = options.image.empty() ? SamplePicturePath(SampleFolder(self)) : options.image;
  Picture picture;
  if (!LoadPicture(image, picture, error)) return Fail(error, 1);
  host::SmearLibrary library;
  const std::string folder = options.libraryFolder.empty() ? DefaultLibraryFolder(self) : options.libraryFolder;
  if (!LoadPen(folder, library, error)) return Fail(error, 1);

  PenServer server(library, std::make_unique<Document>(library, image, std::move(picture)), options.address);
  if (server.Bind(options.port, error) < 0) return Fail(error, 1);
  std::printf("morvend: serving %s at %s\n", image.c_str(), server.Url().c_str());
  // Piped output is buffered, so without the flush a reader would wait for the address while Run
  // blocks.
  std::fflush(stdout);

  std::mutex mutex;
  std::condition_variable stopped;
  bool done = false;
  std::thread timer;
  if (options.exitAfterSeconds > 0)
    timer = std::thread([&] {
      std::unique_lock lock(mutex);
      // False means the time ran out with done still unset; an earlier end of Run wakes the wait
      // instead.
      if (!stopped.wait_for(lock, std::chrono::seconds(options.exitAfterSeconds), [&] { return done; })) server.Stop();
    });
  const bool served = server.Run();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  stopped.notify_all();
  // The thread uses this function's locals, and destroying it unjoined would terminate the
  // program.
  if (timer.joinable()) timer.join();
  return served ? 0 : Fail("the server stopped on an error", 1);
}

}  // namespace morvend::tool

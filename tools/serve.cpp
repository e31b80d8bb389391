/*
 * Runs the pen as a local web server from the command line: it parses the arguments, loads the
 * picture and the library, binds the port, prints the URL and serves until stopped. A failure on
 * the way goes to stderr, with exit code 2 for bad arguments and 1 for the rest. An optional timer
 * thread stops the server; it shares a flag under a mutex with the main thread, which joins it
 * before the server is destroyed.
 */
#include "serve.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>

#include "module_folder.h"
#include "options.h"
#include "pen_server.h"

namespace morvend::tool {
namespace {

const char kServeUsage[] =
    "usage: morvend serve [IMAGE] [--port N] [--host ADDRESS] [--library DIR] [--exit-after SECONDS]\n"
    "  IMAGE                 PNG, JPEG, BMP or TGA to open (default: the bundled sample)\n"
    "  --port N              port to listen on, 0 for any free one (default 8421)\n"
    "  --host ADDRESS        address to bind (default 127.0.0.1, this machine only)\n"
    "  --library DIR         folder holding Morvend.dll and its companions\n"
    "  --exit-after SECONDS  stop serving after this long (for scripts)\n";

bool ParseNumber(const std::string& text, int lowest, int highest, int& value) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "80x" stops at the x and fails, as do "", " 80" and "+80".
  // A number outside the range has already been stored in `value`, so callers must drop it on
  // false.
  return ec == std::errc() && at == end && value >= lowest && value <= highest;
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "morvend serve: %s\n", message.c_str());
  return code;
}

}  // namespace

std::optional<ServeOptions> ParseServeOptions(int argc, char** argv, std::string& error) {
  ServeOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Parsing goes on after --help, so a bad argument behind it is still an error.
      o.help = true;
      continue;
    }
    if (a == "--port" || a == "--host" || a == "--library" || a == "--exit-after") {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken as the value whatever it looks like: "--port --help" fails on
      // the port.
      const std::string v = argv[++i];
      if (a == "--host") o.address = v;
      if (a == "--library") o.libraryFolder = v;
      if (a == "--port" && !ParseNumber(v, 0, 65535, o.port)) error = "--port must be from 0 to 65535, got " + v;
      if (a == "--exit-after" && !ParseNumber(v, 1, 86400, o.exitAfterSeconds))
        error = "--exit-after must be from 1 to 86400 seconds, got " + v;
      // `error` must be empty on entry, or a good option would be taken for a failed one.
      if (!error.empty()) return std::nullopt;
      continue;
    }
    if (!TakeImageArgument(a, o.image, error)) return std::nullopt;
  }
  return o;
}

int ServeMain(int argc, char** argv, const char* self) {
  std::string error;
  const auto parsed = ParseServeOptions(argc, argv, error);
  if (!parsed) return Fail(error + "\n" + kServeUsage, 2);
  const ServeOptions& options = *parsed;
  // Answered before anything is loaded, so help works without a picture or library.
  if (options.help) {
    std::fputs(kServeUsage, stdout);
    return 0;
  }
  const std::string image = options.image.empty() ? SamplePicturePath() : options.image;
  Picture picture;
  if (!LoadPicture(image, picture, error)) return Fail(error, 1);
  // Declared before the server and so destroyed after it, as the server keeps a reference.
  host::SmearLibrary library;
  const std::string folder = options.libraryFolder.empty() ? DefaultLibraryFolder(self) : options.libraryFolder;
  if (!LoadPen(folder, library, error)) return Fail(error, 1);

  PenServer server(library, std::make_unique<Document>(library, image, std::move(picture)), options.address);
  if (server.Bind(options.port) < 0)
    return Fail("cannot listen on " + options.address + " port " + std::to_string(options.port) +
                    " (in use, or not an address of this machine); try another --port",
                1);
  std::printf("morvend: serving %s at %s\n", image.c_str(), server.Url().c_str());
  // Output to a pipe is buffered, and a script that asked for port 0 learns the port from this
  // line.
  std::fflush(stdout);

  std::mutex mutex;
  std::condition_variable stopped;
  bool done = false;
  std::thread timer;
  if (options.exitAfterSeconds > 0)
    timer = std::thread([&] {
      std::unique_lock lock(mutex);
      // False means the time ran out with `done` still unset. If Run returned first, the flag
      // wakes the timer early and Stop is not called.
      if (!stopped.wait_for(lock, std::chrono::seconds(options.exitAfterSeconds), [&] { return done; })) server.Stop();
    });
  const bool served = server.Run();
  {
    // Setting the flag under the mutex keeps the timer from testing it and then missing the
    // wake-up.
    std::lock_guard lock(mutex);
    done = true;
  }
  stopped.notify_all();
  // A thread that is still joinable when destroyed ends the program; without --exit-after none was
  // started.
  if (timer.joinable()) timer.join();
  return served ? 0 : Fail("the server stopped on an error", 1);
}

}  // namespace morvend::tool

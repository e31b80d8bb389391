// The pen behind a local HTTP server: one document, a page to draw on it and
// the JSON interface the page uses.
#ifndef MORVEND_TOOLS_PEN_SERVER_H
#define MORVEND_TOOLS_PEN_SERVER_H

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>

#include "document.h"

namespace morvend::tool {

// Bodies above this are refused with 413 before they are read.
inline constexpr size_t kMaxBodyBytes = size_t(64) << 20;

class PenServer {
 public:
  // Serves `document` on `address`; `library` must outlive the server.
  PenServer(const host::SmearLibrary& library, std::unique_ptr<Document> document, std::string address);
  PenServer(const PenServer&) = delete;
  PenServer& operator=(const PenServer&) = delete;

  // Binds the address and `port` (0: any free port) for this server alone;
  // the bound port, or -1 with `error` saying why (a port in use, say).
  int Bind(int port, std::string& error);
  // Answers requests until Stop().
  bool Run();
  void Stop();
  // http://ADDRESS:PORT/
  std::string Url() const;

 private:
  void AddRoutes();
  bool AllowedHost(const std::string& host) const;
  std::string UrlHost() const;

  const host::SmearLibrary& library_;
  std::mutex mutex_;  // one document and one call of the pen at a time
  std::unique_ptr<Document> document_;
  std::string address_;
  int port_ = -1;
  httplib::Server http_;
};

}  // namespace morvend::tool

#endif

/*
 * Serves the pen to a browser page over HTTP, with one Document shared by the request handlers.
 * The constructor sets limits and routes, Bind takes the port, and Run serves until Stop. A
 * request first passes the Host and Origin check; then its handler reads and checks the body, if
 * it takes one, and locks mutex_ when it turns to the document. Refusals are JSON objects with an
 * "error" text, made by Refuse. The helpers that check fields and settings return such a text, or
 * an empty string when there is nothing to refuse.
 */
#include "pen_server.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>

#include "page_asset.h"
#include "render.h"

namespace morvend::tool {
namespace {

using nlohmann::json;
using httplib::ContentReader;
using httplib::Request;
using httplib::Response;

void Answer(Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(JsonText(body), "application/json");
}

void Refuse(Response& res, int status, const std::string& error) { Answer(res, json{{"error", error}}, status); }

// Text that may hold any bytes, with every byte outside printable ASCII
// written as \xHH, so that a message can quote a request safely.
std::string Escaped(const std::string& text) {
  std::string out;
  // The bytes are taken as unsigned because a negative char would make c >> 4 a negative index
  // into kHex. A line feed comes out as \x0a.
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
      continue;
    }
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// The request's body, read only when it declares one: a request without
// Content-Length or chunked encoding has none, and must not wait for more.
// False, with the answer made, when it cannot be read.
bool ReadBody(const Request& req, Response& res, const ContentReader& reader, std::string& body) {
  if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) return true;
  if (req.is_multipart_form_data()) {
    Refuse(res, 415, "send the body itself, not a multipart form");
    return false;
  }
  // The library may deliver the body in several pieces, so they are appended; returning true asks
  // for the next one.
  if (reader([&](const char* data, size_t length) {
        body.append(data, length);
        return true;
      }))
    return true;
  // The library has set 413 when the body passed the limit given in the constructor. The size in
  // the text is written out here and in the error handler, and does not follow kMaxBodyBytes by
  // itself.
  if (res.status == 413) Refuse(res, 413, "the request body is larger than 64 MiB");
  else Refuse(res, 400, "the request body could not be read");
  return false;
}

// The body as a JSON object, or a 400 answer saying why not.
bool ReadObject(const std::string& text, Response& res, json& body) {
  try {
    // An empty body counts as {}, so a request whose fields are all optional may come without one.
    body = json::parse(text.empty() ? std::string("{}") : text);
  } catch (const json::exception& e) {
    // A parse error, or a number too large for a double. e.what() starts
    // with the library's own tag, "[json.exception...] ", and may quote the
    // body's bytes.
    const std::string what = e.what();
    // Cuts after the tag: "[json.exception.parse_error.101] parse error" becomes "parse error".
    // Without a tag the text is kept whole.
    const size_t tag = what.find("] ");
    Refuse(res, 400, "the body is not JSON: " + Escaped(what.substr(tag == std::string::npos ? 0 : tag + 2)));
    return false;
  }
  if (!body.is_object()) {
    Refuse(res, 400, "the body must be a JSON object");
    return false;
  }
  return true;
}

// The first key of `body` not among `known`, quoted escaped; empty when none.
std::string UnknownField(const json& body, std::initializer_list<const char*> known, const char* what) {
  for (const auto& item : body.items())
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return item.key() == k; }))
      return std::string("unknown ") + what + " \"" + Escaped(item.key()) + "\"";
  return {};
}

// Field `name` of `body` as an int32; empty error when it is.
std::string IntField(const json& body, const char* name, bool required, int32_t& value) {
  const auto it = body.find(name);
  // An absent optional field leaves `value` alone, so what the caller put there serves as the
  // default.
  if (it == body.end()) return required ? std::string("missing field \"") + name + "\"" : std::string();
  // The type is tested first, so the comparisons meet integers only; 1.0 is a floating-point
  // number in JSON terms here and is refused.
  if (!it->is_number_integer() || *it < std::numeric_limits<int32_t>::min() ||
      *it > std::numeric_limits<int32_t>::max())
    return std::string("field \"") + name + "\" must be an integer";
  value = it->get<int32_t>();
  return {};
}

std::string BoolField(const json& body, const char* name, bool& value) {
  const auto it = body.find(name);
  // A flag is never required: when absent, `value` keeps what the caller set.
  if (it == body.end()) return {};
  if (!it->is_boolean()) return std::string("field \"") + name + "\" must be true or false";
  value = it->get<bool>();
  return {};
}

// "start": what a stroke that starts too far from the open path's end does.
std::string StartField(const json& body, FarStart& start) {
  const auto it = body.find("start");
  if (it == body.end()) return {};
  const std::pair<const char*, FarStart> kinds[] = {
      {"ask", FarStart::kAsk}, {"new", FarStart::kNewSubpath}, {"join", FarStart::kJoin}};
  for (const auto& [name, kind] : kinds)
    if (it->is_string() && it->get_ref<const std::string&>() == name) {
      start = kind;
      return {};
    }
  return "field \"start\" must be \"ask\", \"new\" or \"join\"";
}

// The keys are the ones ApplySettings accepts, so a client can send this object back as it got it.
// A new setting has to be added in both places.
json SettingsJson(const PenSettings& s) {
  return {{"greyEdges", s.greyEdges},
          {"detectorOption", s.detectorOption},
          {"singlePiece", s.singlePiece},
          {kCornerScaleRange.name, s.cornerScale},
          {kFitToleranceX2Range.name, s.fitToleranceX2}};
}

// Applies any subset of the settings; on error nothing changes.
std::string ApplySettings(const json& body, PenSettings& settings) {
  // The fields are written into this copy, which the tables below point into. A request with a
  // good first field and a bad second one therefore leaves `settings` as it was.
  PenSettings s = settings;
  const std::pair<const char*, bool*> flags[] = {
      {"greyEdges", &s.greyEdges}, {"detectorOption", &s.detectorOption}, {"singlePiece", &s.singlePiece}};
  const std::pair<const char*, int32_t*> numbers[] = {{kCornerScaleRange.name, &s.cornerScale},
                                                      {kFitToleranceX2Range.name, &s.fitToleranceX2}};
  // An unknown key is an error, so a misspelled setting is reported and not silently ignored.
  if (std::string error = UnknownField(body, {"greyEdges", "detectorOption", "singlePiece", kCornerScaleRange.name,
                                              kFitToleranceX2Range.name},
                                       "setting");
      !error.empty())
    return error;
  for (const auto& [name, field] : flags)
    if (std::string error = BoolField(body, name, *field); !error.empty()) return error;
  for (const auto& [name, field] : numbers)
    if (std::string error = IntField(body, name, false, *field); !error.empty()) return error;
  // Ranges are checked on the merged copy, after the types, and cover both numbers whether or not
  // the request named them.
  if (std::string error = PenSettingsError(s, false); !error.empty()) return error;
  settings = s;
  return {};
}

// Takes no lock itself: the handlers calling it hold mutex_, so that strokes, path and settings
// belong to the same moment.
json StateJson(const Document& d) {
  json strokes = json::array();
  for (const CallRecord& c : d.Calls())
    strokes.push_back({{"x0", c.stroke.start.x}, {"y0", c.stroke.start.y}, {"x1", c.stroke.end.x},
                       {"y1", c.stroke.end.y}, {"close", c.closePath}, {"code", c.code},
                       {"meaning", host::ResultMeaning(c.code)}, {"ms", c.milliseconds}, {"subpath", c.subpath}});
  return {{"image", d.Name()},
          {"width", d.Image().width},
          {"height", d.Image().height},
          {"channels", d.Image().channels},
          {"path", ChainJson(d.Current().chain)},
          {"closed", d.Current().closed},
          {"subpaths", SubpathsJson(d.Subpaths())},
          {"strokes", strokes},
          {"settings", SettingsJson(d.settings)}};
}

std::string Lowered(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Only SO_REUSEADDR, so that a restart need not wait for old connections,
// but a second server on a port in use fails to bind (SO_REUSEPORT, which
// the library sets by default, would let two servers share it).
void ExclusiveSocket(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why `address` and `port` cannot be bound, found by trying again.
std::string BindFailure(const std::string& address, int port) {
  // Called after the library's own bind has failed, since that reports only failure and no reason.
  // The same steps are repeated with plain sockets to get an errno that can be put into words.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
    return address + " is not an address of this machine";
  std::string reason;
  const int sock = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (sock >= 0) {
    // The same option as the server's own socket gets; with other options the second try could end
    // differently from the first.
    ExclusiveSocket(sock);
    if (bind(sock, found->ai_addr, found->ai_addrlen) != 0 || listen(sock, 1) != 0) {
      // The text is made at once, before close and freeaddrinfo get a chance to change errno.
      reason = errno == EADDRINUSE       ? "port " + std::to_string(port) + " is in use; try another --port, or 0"
               : errno == EADDRNOTAVAIL ? address + " is not an address of this machine"
                                         : std::strerror(errno);
    }
    close(sock);
  }
  freeaddrinfo(found);
  // `reason` is empty when no socket could be made or when the second try worked, for example
  // because the port was released in between; the general wording then stands in.
  return "cannot listen on " + address + " port " + std::to_string(port) + ": " +
         (reason.empty() ? std::string("the server library refused it") : reason);
}

}  // namespace

// The limit, the socket options and the routes are set here, before Bind makes the socket and Run
// takes requests.
PenServer::PenServer(const host::SmearLibrary& library, std::unique_ptr<Document> document, std::string address)
    : library_(library), document_(std::move(document)), address_(std::move(address)) {
  http_.set_payload_max_length(kMaxBodyBytes);
  http_.set_socket_options(ExclusiveSocket);
  AddRoutes();
}

int PenServer::Bind(int port, std::string& error) {
  // Port 0 lets the system pick a free port, and port_ then holds the one picked. Url and
  // AllowedHost build on port_, so Bind must succeed before either is of use. A failure leaves -1,
  // which is also returned.
  port_ = port == 0 ? http_.bind_to_any_port(address_) : (http_.bind_to_port(address_, port) ? port : -1);
  if (port_ < 0) error = BindFailure(address_, port);
  return port_;
}

// Blocks for as long as the server runs, and needs a successful Bind before it.
bool PenServer::Run() { return http_.listen_after_bind(); }

// Makes Run return; as Run blocks its own thread, the call has to come from another one.
void PenServer::Stop() { http_.stop(); }

// The address as it stands in a URL: an IPv6 address in brackets.
std::string PenServer::UrlHost() const {
  if (address_.find(':') == std::string::npos) return address_;
  std::string bracketed(1, '[');
  bracketed += address_;
  bracketed += ']';
  return bracketed;
}

std::string PenServer::Url() const { return "http://" + UrlHost() + ":" + std::to_string(port_) + "/"; }

// Only the names this server is reached by: a page elsewhere whose own name
// was made to point here (DNS rebinding) sends its own name, and is refused.
bool PenServer::AllowedHost(const std::string& host) const {
  const std::string port = std::string(":").append(std::to_string(port_));
  const std::string given = Lowered(host);
  for (const std::string& name : {Lowered(UrlHost()), std::string("localhost")})
    if (given == name || given == name + port) return true;
  return false;
}

void PenServer::AddRoutes() {
  // Runs ahead of the routes, so the handlers below need no check of their own. Handled ends the
  // request with the answer made here, Unhandled lets it go on to its route.
  http_.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (!AllowedHost(req.get_header_value("Host"))) {
      Refuse(res, 403, "this server answers only to " + Url());
      return httplib::Server::HandlerResponse::Handled;
    }
    // A page of another origin may still send simple requests: refuse them.
    if (const std::string origin = req.get_header_value("Origin");
        !origin.empty() && (origin.rfind("http://", 0) != 0 || !AllowedHost(origin.substr(7)))) {
      Refuse(res, 403, "requests from other sites are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_.set_error_handler([](const Request&, Response& res) {
    // The library calls this for error statuses a handler has set too. Those answers already carry
    // their own message, which would be overwritten without this return.
    if (!res.body.empty()) return;
    if (res.status == 413) return Refuse(res, 413, "the request body is larger than 64 MiB");
    if (res.status == 404) return Refuse(res, 404, "no such resource");
    Refuse(res, res.status, "the request was refused (HTTP status " + std::to_string(res.status) + ")");
  });
  // A fault of the server itself: the answer says nothing that depends on
  // the request.
  http_.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    Refuse(res, 500, "the server failed on this request");
  });

  http_.Get("/", [](const Request&, Response& res) {
    res.set_content(std::string(PageHtml()), "text/html; charset=utf-8");
  });
  http_.Get("/api/state", [this](const Request&, Response& res) {
    // The library serves requests on several threads, and an upload replaces the object behind
    // document_, so even following the pointer needs the lock.
    std::lock_guard lock(mutex_);
    Answer(res, StateJson(*document_));
  });
  http_.Get("/api/image", [this](const Request&, Response& res) {
    std::lock_guard lock(mutex_);
    // A reference into the document, so the lock must last until the bytes are copied into the
    // answer.
    const std::vector<uint8_t>& png = document_->Png();
    res.set_content(std::string(png.begin(), png.end()), "image/png");
    // The address stays the same when another picture is uploaded, so a cached copy could show the
    // old one.
    res.set_header("Cache-Control", "no-store");
  });
  http_.Post("/api/stroke", [this](const Request& req, Response& res, const ContentReader& reader) {
    std::string text;
    json body;
    // Reading and parsing come before the lock, so a client that sends slowly does not hold up the
    // others.
    if (!ReadBody(req, res, reader, text) || !ReadObject(text, res, body)) return;
    Stroke stroke{};
    bool close = false;
    FarStart start = FarStart::kAsk;
    // The list is built in full, left to right, before the loop starts; the fields are thus filled
    // in, and the first error in this order is the one reported.
    for (const std::string& error :
         {UnknownField(body, {"x0", "y0", "x1", "y1", "close", "start"}, "field"),
          IntField(body, "x0", true, stroke.start.x), IntField(body, "y0", true, stroke.start.y),
          IntField(body, "x1", true, stroke.end.x), IntField(body, "y1", true, stroke.end.y),
          BoolField(body, "close", close), StartField(body, start)})
      if (!error.empty()) return Refuse(res, 400, error);
    // Held from the placement to the end of the call, so no other stroke or undo can move the
    // path's end in between.
    std::lock_guard lock(mutex_);
    Document& d = *document_;
    if (std::string error = StrokeError(stroke, d.Image().width, d.Image().height); !error.empty())
      return Refuse(res, 400, "stroke: " + error);
    const Placement place = d.Place(stroke);
    // With "ask", the default, nothing is drawn: the 409 carries the distance and the reach, and
    // the client repeats the stroke with "new" or "join".
    if (place.kind == Placement::Kind::kTooFar && start == FarStart::kAsk)
      return Answer(res,
                    {{"error", "the stroke starts " + std::to_string(place.distance) +
                                   " px from the path's end, farther than the " + std::to_string(kContinuationReach) +
                                   " px the pen can continue a path from; send \"start\": \"new\" to start a new "
                                   "subpath there, or \"join\" to join it with a straight line"},
                     {"far", true},
                     {"distance", place.distance},
                     {"reach", kContinuationReach}},
                    409);
    // "new" asks for a new subpath even where the stroke could continue the path; "join" and a
    // near stroke with "ask" both pass false. A code that reports failure from the pen still goes
    // out with status 200, so clients must look at "code".
    const CallRecord& call = d.Smear(stroke, close, start == FarStart::kNewSubpath);
    Answer(res, {{"code", call.code},
                 {"meaning", host::ResultMeaning(call.code)},
                 {"ms", call.milliseconds},
                 {"subpath", call.subpath},
                 {"path", ChainJson(call.chain)}});
  });
  http_.Post("/api/undo", [this](const Request& req, Response& res, const ContentReader& reader) {
    std::string ignored;
    // The content is not used, but it is still read off the connection, and a body that cannot be
    // read stops the undo.
    if (!ReadBody(req, res, reader, ignored)) return;
    std::lock_guard lock(mutex_);
    document_->Undo();
    Answer(res, StateJson(*document_));
  });
  http_.Put("/api/image", [this](const Request& req, Response& res, const ContentReader& reader) {
    std::string body;
    if (!ReadBody(req, res, reader, body)) return;
    Picture picture;
    std::string error;
    const std::vector<uint8_t> bytes(body.begin(), body.end());
    // The name is optional; it is escaped for DecodePicture, which quotes it in its messages.
    const std::string name = req.has_param("name") ? req.get_param_value("name") : "(upload)";
    // Decoding can take long and touches no shared state, so it runs before the lock. A picture
    // that fails here leaves the current document in place.
    switch (DecodePicture(bytes, Escaped(name), picture, error)) {
      case DecodeStatus::kDecoded: break;
      case DecodeStatus::kTooLarge: return Refuse(res, 413, error);
      default: return Refuse(res, 400, error);
    }
    std::lock_guard lock(mutex_);
    // The new document starts without the old one's strokes and takes over just the settings. The
    // old one is destroyed by the assignment, under the lock, when no other handler can be using
    // it.
    auto next = std::make_unique<Document>(library_, name, std::move(picture));
    next->settings = document_->settings;
    document_ = std::move(next);
    Answer(res, StateJson(*document_));
  });
  http_.Post("/api/settings", [this](const Request& req, Response& res, const ContentReader& reader) {
    std::string text;
    json body;
    if (!ReadBody(req, res, reader, text) || !ReadObject(text, res, body)) return;
    std::lock_guard lock(mutex_);
    // On an error the settings are unchanged. An empty object changes nothing either, and gets the
    // current settings as its answer.
    if (std::string error = ApplySettings(body, document_->settings); !error.empty()) return Refuse(res, 400, error);
    Answer(res, SettingsJson(document_->settings));
  });
  http_.Get("/api/path.svg", [this](const Request&, Response& res) {
    std::lock_guard lock(mutex_);
    Document& d = *document_;
    // The same call as SvgBytes in morvend_main.cpp, with the picture embedded as base64, so the
    // download and the command line's file agree; change both together.
    res.set_content(SvgText(d.Image().width, d.Image().height, Base64(d.Png()), d.Strokes(), d.Subpaths()),
                    "image/svg+xml");
    // "attachment" makes the browser save the answer under this name instead of showing it.
    res.set_header("Content-Disposition", "attachment; filename=\"path.svg\"");
  });
  http_.Get("/api/path.json", [this](const Request&, Response& res) {
    std::lock_guard lock(mutex_);
    const Document& d = *document_;
    // Matches JsonBytes in morvend_main.cpp, down to the indent of 2 and the final line feed.
    res.set_content(JsonText(ReportJson(d.Name(), d.Image().width, d.Image().height, d.Calls(), d.Subpaths()), 2) + "\n",
                    "application/json");
    res.set_header("Content-Disposition", "attachment; filename=\"path.json\"");
  });
}

}  // namespace morvend::tool

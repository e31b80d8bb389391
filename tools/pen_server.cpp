/*
 * Answers the page's HTTP requests on one shared document: the routes under /api read their input,
 * take the mutex, work on the document and answer with JSON, an image or a download. The
 * constructor sets up the routes, Bind must come before Run, and Run blocks until Stop is called
 * from another thread. A check of the Host and Origin headers comes ahead of the routes, and
 * refusals share one JSON shape, an object with an "error" text. Input is checked before the
 * document changes, so a refused request leaves the document as it was.
 */
#include "pen_server.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "page_asset.h"

namespace morvend::tool {
namespace {

using nlohmann::json;

void Answer(httplib::Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& error) {
  Answer(res, json{{"error", error}}, status);
}

// The body as a JSON object, or a 400 answer saying why not.
bool ReadObject(const httplib::Request& req, httplib::Response& res, json& body) {
  try {
    // An empty body counts as an object without fields: /api/settings then changes nothing and
    // answers the current settings, while /api/stroke reports x0 as missing.
    body = json::parse(req.body.empty() ? std::string("{}") : req.body);
  } catch (const json::parse_error& e) {
    // e.what() starts with the library's own tag, "[json.exception...] ".
    const std::string what = e.what();
    // The cut falls two characters past the first "] ", that is after the bracket and the space.
    // The test for npos keeps a message without a tag whole; npos + 2 would wrap round to 1 and
    // drop its first letter.
    Refuse(res, 400, "the body is not JSON: " + what.substr(what.find("] ") == std::string::npos ? 0 : what.find("] ") + 2));
    return false;
  }
  // Text such as 5 or [1, 2] is valid JSON but has no named fields to look up.
  if (!body.is_object()) {
    Refuse(res, 400, "the body must be a JSON object");
    return false;
  }
  return true;
}

// Field `name` of `body` as an int32; empty error when it is.
std::string IntField(const json& body, const char* name, bool required, int32_t& value) {
  const auto it = body.find(name);
  if (it == body.end()) return required ? std::string("missing field \"") + name + "\"" : std::string();
  // The range is tested on the JSON number before it is narrowed: 4294967297 is refused here,
  // where a bare conversion would turn it into 1. A number written as 3.0 is a float to the
  // library and is refused too.
  if (!it->is_number_integer() || *it < std::numeric_limits<int32_t>::min() ||
      *it > std::numeric_limits<int32_t>::max())
    return std::string("field \"") + name + "\" must be an integer";
  value = it->get<int32_t>();
  return {};
}

// An absent field is no error and leaves `value` alone, so the caller's default stands. Only true
// and false pass; 1 or "true" is refused.
std::string BoolField(const json& body, const char* name, bool& value) {
  const auto it = body.find(name);
  if (it == body.end()) return {};
  if (!it->is_boolean()) return std::string("field \"") + name + "\" must be true or false";
  value = it->get<bool>();
  return {};
}

// The keys are the ones ApplySettings accepts, so this answer can be posted back unchanged. A new
// setting has to be added in both places.
json SettingsJson(const PenSettings& s) {
  return {{"greyEdges", s.greyEdges},
          {"detectorOption", s.detectorOption},
          {"singlePiece", s.singlePiece},
          {"cornerScale", s.cornerScale},
          {"fitToleranceX2", s.fitToleranceX2}};
}

// Applies any subset of the settings; on error nothing changes.
std::string ApplySettings(const json& body, PenSettings& settings) {
  // All edits go to this copy: {"greyEdges": true, "cornerScale": 0} sets the flag in `s`, fails
  // the range check, and the caller's settings keep both old values.
  PenSettings s = settings;
  const std::pair<const char*, bool*> flags[] = {
      {"greyEdges", &s.greyEdges}, {"detectorOption", &s.detectorOption}, {"singlePiece", &s.singlePiece}};
  const std::pair<const char*, int32_t*> numbers[] = {{kCornerScaleRange.name, &s.cornerScale},
                                                      {kFitToleranceX2Range.name, &s.fitToleranceX2}};
  for (const auto& item : body.items()) {
    // Each key starts out as an error. A match in either table replaces it with the reader's
    // result, empty on success, so a misspelt key is reported and not ignored.
    std::string error = "unknown setting \"" + item.key() + "\"";
    for (const auto& [name, field] : flags)
      if (item.key() == name) error = BoolField(body, name, *field);
    for (const auto& [name, field] : numbers)
      if (item.key() == name) error = IntField(body, name, true, *field);
    if (!error.empty()) return error;
  }
  // Ranges are checked once all keys are in; `false` makes the message use the JSON names instead
  // of the command line options.
  if (std::string error = PenSettingsError(s, false); !error.empty()) return error;
  settings = s;
  return {};
}

// Reads several parts of the document that must fit together, so the routes call it with the mutex
// held.
json StateJson(const Document& d) {
  json strokes = json::array();
  for (const CallRecord& c : d.Calls())
    strokes.push_back({{"x0", c.stroke.start.x}, {"y0", c.stroke.start.y}, {"x1", c.stroke.end.x},
                       {"y1", c.stroke.end.y}, {"close", c.closePath}, {"code", c.code},
                       {"meaning", host::ResultMeaning(c.code)}, {"ms", c.milliseconds}});
  return {{"image", d.Name()},
          {"width", d.Image().width},
          {"height", d.Image().height},
          {"channels", d.Image().channels},
          {"path", ChainJson(d.Chain())},
          {"strokes", strokes},
          {"settings", SettingsJson(d.settings)}};
}

std::string Lowered(std::string text) {
  // The parameter is unsigned because tolower is undefined for negative values, which a plain char
  // above 127 may be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

// The library is kept by reference and handed on to each document made from an upload. The body
// limit and the routes are in place before Bind, so no request meets a server without its header
// checks.
PenServer::PenServer(const host::SmearLibrary& library, std::unique_ptr<Document> document, std::string address)
    : library_(library), document_(std::move(document)), address_(std::move(address)) {
  http_.set_payload_max_length(kMaxBodyBytes);
  AddRoutes();
}

int PenServer::Bind(int port) {
  // The port is stored because Url and AllowedHost build on it; with port 0 only the system knows
  // it until now.
  port_ = port == 0 ? http_.bind_to_any_port(address_) : (http_.bind_to_port(address_, port) ? port : -1);
  return port_;
}

bool PenServer::Run() { return http_.listen_after_bind(); }

void PenServer::Stop() { http_.stop(); }

// The address as it stands in a URL: an IPv6 address in brackets.
std::string PenServer::UrlHost() const {
  // Only an IPv6 address holds a colon: "::1" becomes "[::1]", as its own colons would otherwise
  // run into the one before the port.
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
  http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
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
  http_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Refusals made by the routes already carry their JSON text, which must not be overwritten.
    // The cases below are those the HTTP library raises itself, such as an oversized body or an
    // unknown path.
    if (!res.body.empty()) return;
    if (res.status == 413) return Refuse(res, 413, "the request body is larger than 64 MiB");
    if (res.status == 404) return Refuse(res, 404, "no such resource");
    Refuse(res, res.status, "the request was refused (HTTP status " + std::to_string(res.status) + ")");
  });
  // What a handler throws becomes a plain 500 without details. The lock guards release the mutex
  // on the way out, so later requests still get through.
  http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Refuse(res, 500, "the server failed on this request");
  });

  http_.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(PageHtml()), "text/html; charset=utf-8");
  });
  http_.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    Answer(res, StateJson(*document_));
  });
  http_.Get("/api/image", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    const std::vector<uint8_t>& png = document_->Png();
    // The bytes are copied into the answer while the lock is held, since an upload may replace the
    // document they belong to.
    res.set_content(std::string(png.begin(), png.end()), "image/png");
    // The URL stays the same when another picture is uploaded, so a cached copy would show the old
    // one.
    res.set_header("Cache-Control", "no-store");
  });
  http_.Post("/api/stroke", [this](const httplib::Request& req, httplib::Response& res) {
    json body;
    if (!ReadObject(req, res, body)) return;
    Stroke stroke{};
    bool close = false;
    // All five fields are read before the loop starts, and the first error in list order is the
    // one reported.
    for (const std::string& error : {IntField(body, "x0", true, stroke.start.x), IntField(body, "y0", true, stroke.start.y),
                                     IntField(body, "x1", true, stroke.end.x), IntField(body, "y1", true, stroke.end.y),
                                     BoolField(body, "close", close)})
      if (!error.empty()) return Refuse(res, 400, error);
    // One lock spans the bounds check and the call, so an upload cannot swap in a smaller picture
    // between them.
    std::lock_guard lock(mutex_);
    if (std::string error = StrokeOutsideError(stroke, document_->Image().width, document_->Image().height); !error.empty())
      return Refuse(res, 400, "stroke: " + error);
    const CallRecord& call = document_->Smear(stroke, close);
    // The pen's own result code travels in the body with status 200, also when it reports a
    // failure; 400 is kept for bad requests.
    Answer(res, {{"code", call.code},
                 {"meaning", host::ResultMeaning(call.code)},
                 {"ms", call.milliseconds},
                 {"path", ChainJson(call.chain)}});
  });
  http_.Post("/api/undo", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    document_->Undo();
    Answer(res, StateJson(*document_));
  });
  http_.Put("/api/image", [this](const httplib::Request& req, httplib::Response& res) {
    Picture picture;
    std::string error;
    // The body is the raw picture file, so the name comes from the query. Decoding happens before
    // the lock and does not hold up other requests.
    const std::vector<uint8_t> bytes(req.body.begin(), req.body.end());
    const std::string name = req.has_param("name") ? req.get_param_value("name") : "(upload)";
    switch (DecodePicture(bytes, name, picture, error)) {
      case DecodeStatus::kDecoded: break;
      case DecodeStatus::kTooLarge: return Refuse(res, 413, error);
      default: return Refuse(res, 400, error);
    }
    std::lock_guard lock(mutex_);
    // The new document is complete before it replaces the old one, so an exception here leaves the
    // old one in use. Settings carry over; strokes and path do not.
    auto next = std::make_unique<Document>(library_, name, std::move(picture));
    next->settings = document_->settings;
    document_ = std::move(next);
    Answer(res, StateJson(*document_));
  });
  http_.Post("/api/settings", [this](const httplib::Request& req, httplib::Response& res) {
    json body;
    if (!ReadObject(req, res, body)) return;
    std::lock_guard lock(mutex_);
    if (std::string error = ApplySettings(body, document_->settings); !error.empty()) return Refuse(res, 400, error);
    Answer(res, SettingsJson(document_->settings));
  });
  http_.Get("/api/path.svg", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    Document& d = *document_;
    // The picture is embedded as base64, so the saved SVG needs no second file.
    res.set_content(SvgText(d.Image().width, d.Image().height, Base64(d.Png()), d.Strokes(), d.Chain()),
                    "image/svg+xml");
    res.set_header("Content-Disposition", "attachment; filename=\"path.svg\"");
  });
  http_.Get("/api/path.json", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    const Document& d = *document_;
    res.set_content(ReportJson(d.Name(), d.Image().width, d.Image().height, d.Calls(), d.Chain()).dump(2) + "\n",
                    "application/json");
    res.set_header("Content-Disposition", "attachment; filename=\"path.json\"");
  });
}

}  // namespace morvend::tool

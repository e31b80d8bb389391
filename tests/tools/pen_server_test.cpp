// The page's JSON interface over loopback: a server on 127.0.0.1 in this
// process, driven by an HTTP client with short timeouts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "contour/search_window.h"
#include "image_io.h"
#include "module_folder.h"
#include "options.h"
#include "pen_server.h"
#include "support/test_support.h"

namespace morvend {
namespace {

using nlohmann::json;

// Drives the server end to end over loopback HTTP: a fresh server holding the sample picture runs
// on a thread of its own for every test, while the test body acts as its client. Send goes through
// the HTTP client and SendRaw through a bare socket, and Stroke and State wrap the two requests
// the tests make most. Bind must come before the serving thread starts, a first answer before any
// Stop, and the join before the fixture is destroyed. Most tests compare what one request answered
// with what a later /api/state reports, so a change that was answered but not kept shows up.
class PenServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves SetUp at once, and gtest then skips the test body but still calls
    // TearDown, which must therefore cope with a fixture that is only partly built.
    ASSERT_TRUE(library.Load(test::ThisTestModuleFolder()));
    tool::Picture sample;
    std::string error;
    ASSERT_TRUE(tool::LoadPicture(tool::SamplePicturePath(), sample, error)) << error;
    ASSERT_TRUE(tool::ReadStrokeFile(tool::SampleStrokesPath(), strokes, error)) << error;
    server = std::make_unique<tool::PenServer>(
        library, std::make_unique<tool::Document>(library, "sample.png", std::move(sample)), "127.0.0.1");
    std::string bindError;
    // Port 0 lets the system pick a free port, so test executables running side by side do not
    // collide. Bind returns the port it got, or -1 with the reason in bindError.
    port = server->Bind(0, bindError);
    ASSERT_GT(port, 0) << bindError;
    // Started after Bind has returned, so `port` is settled before a second thread exists. Run
    // keeps this thread busy until TearDown calls Stop.
    serving = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // The timeouts are in seconds. They turn a server that hangs into a failed test instead of a
    // run that never ends.
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    client->set_write_timeout(30);
    // Answered once the server runs: a Stop() before that would be lost.
    const httplib::Result ready = client->Get("/api/state");
    ASSERT_TRUE(ready && ready->status == 200);
  }
  void TearDown() override {
    // Stop comes first because it is what makes Run return; joining before it would wait forever.
    // The pointer is null when SetUp gave up before creating the server.
    if (server) server->Stop();
    // Destroying a std::thread that is still joinable terminates the process. The check covers a
    // SetUp that ended before the thread was started.
    if (serving.joinable()) serving.join();
  }

  // The answer's status and its body as JSON (null when it is not JSON).
  // A PUT's body goes with `contentType`; none when empty.
  std::pair<int, json> Send(const std::string& method, const std::string& path, const std::string& body = "",
                            const httplib::Headers& headers = {},
                            const std::string& contentType = "application/octet-stream") {
    // Any method other than GET and PUT is sent as a POST labelled application/json, so
    // `contentType` has no effect there.
    httplib::Result r = method == "GET"    ? client->Get(path, headers)
                        : method == "PUT"  ? client->Put(path, headers, body, contentType.c_str())
                                           : client->Post(path, headers, body, "application/json");
    // No answer at all becomes -1, which no HTTP status equals, so a status check in the caller
    // fails instead of a null result being dereferenced.
    if (!r) return {-1, json()};
    // With exceptions turned off, a body that does not parse yields a discarded value. It fails
    // is_object(), which is how callers notice an answer that is not JSON.
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  // One request written byte for byte on a fresh connection; the answer's
  // status and body (-1 when none came within the socket's timeout).
  std::pair<int, json> SendRaw(const std::string& request) const {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{30, 0};
    // Makes a read that waits 30 seconds return -1, which ends the loop below. Bytes that arrived
    // earlier are still examined.
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    // The request goes out in one write. A failed connection or a short write leaves `answer`
    // empty, which ends as -1 below.
    if (connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        write(sock, request.data(), request.size()) == ssize_t(request.size())) {
      char buffer[4096];
      // Reads until the server closes the connection, not until Content-Length is reached. The
      // request must therefore ask for the close, as Host() does, or this waits for the timeout.
      for (ssize_t n; (n = read(sock, buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(n));
    }
    close(sock);
    // rfind with position 0 can match at the very start alone, so this tests for a prefix.
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return {-1, json()};
    // The first blank line ends the headers; the body starts 4 characters later. Without one, an
    // empty string is parsed and gives a discarded value.
    const size_t bodyAt = answer.find("\r\n\r\n");
    // "HTTP/1.1 " is 9 characters long, so the three digits of the status start at index 9.
    return {std::stoi(answer.substr(9, 3)),
            json::parse(bodyAt == std::string::npos ? "" : answer.substr(bodyAt + 4), nullptr, false)};
  }
  // Header lines for SendRaw. The blank line that ends the headers is left to the caller, who may
  // add more headers first.
  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n"; }
  // Expects status 200 even for a stroke that could not be traced, since that outcome is reported
  // in the answer's "code". A request the server refuses outright has to go through Send instead.
  json Stroke(const tool::Stroke& s, bool close = false, const char* start = nullptr) {
    json body{{"x0", s.start.x}, {"y0", s.start.y}, {"x1", s.end.x}, {"y1", s.end.y}, {"close", close}};
    // Left out entirely when not given, so the server's handling of a request without a choice is
    // what gets tested.
    if (start != nullptr) body["start"] = start;
    auto [status, answer] = Send("POST", "/api/stroke", body.dump());
    EXPECT_EQ(status, 200) << answer;
    return answer;
  }
  json State() {
    auto [status, state] = Send("GET", "/api/state");
    EXPECT_EQ(status, 200);
    return state;
  }

  // Declared before `server`, and so destroyed after it: the server and its document are both
  // built on this library.
  host::SmearLibrary library;
  std::vector<tool::Stroke> strokes;
  std::unique_ptr<tool::PenServer> server;
  int port = -1;
  std::thread serving;
  std::unique_ptr<httplib::Client> client;
};

// `count` bytes of any value, the same for the same seed.
std::string RandomBytes(size_t count, uint32_t seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so a failing case can be repeated on
  // another platform.
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = char(random() & 0xff);
  return bytes;
}

// A 240 x 200 grey disc, as PNG bytes.
std::string DiscPng() {
  tool::Picture p{240, 200, 1, std::vector<uint8_t>(240 * 200)};
  // Distances are taken from pixel centres. In row 100, pixel x = 60 has its centre at 60.5, about
  // 59.5 from the disc's centre, and gets 180; x = 59 is about 60.5 away and gets 60. The outline
  // thus crosses that row at x = 60.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x)
      p.pixels[size_t(y * 240 + x)] = std::hypot(x + 0.5 - 120, y + 0.5 - 100) < 60 ? 180 : 60;
  const std::vector<uint8_t> png = tool::PngBytes(p);
  return std::string(png.begin(), png.end());
}

// A PNG header that claims `width` x `height` pixels, and no pixels.
std::string PngHeader(uint32_t width, uint32_t height) {
  // The explicit length is needed because the literal contains zero bytes, at which a plain C
  // string would end. It counts 8 signature bytes, 4 of chunk length and 4 of chunk type.
  std::string h("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores sizes with the high byte first: 12000 is 0x2EE0 and becomes 00 00 2E E0.
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) h += char((v >> shift) & 0xff);
  // Five bytes complete the 13 that the chunk length announces, after 8 for width and height; the
  // last four stand in the CRC's place.
  h += std::string("\x08\x02\0\0\0\0\0\0\0", 9);  // 8-bit RGB, then a CRC that is not checked
  return h;
}

TEST_F(PenServerTest, StrokesOnTheSampleChainAndUndoTakesTheLastBack) {
  const json first = State();
  EXPECT_EQ(first["width"], 640);
  EXPECT_EQ(first["height"], 480);
  EXPECT_TRUE(first["path"].empty());
  EXPECT_EQ(first["settings"]["cornerScale"], 6);

  std::vector<json> paths;
  // No `start` is sent, so every stroke after the first has to begin within reach of the path's
  // end to be accepted.
  for (int i = 0; i < 3; ++i) {
    const json answer = Stroke(strokes[size_t(i)]);
    ASSERT_EQ(answer["code"], kMorvendOk) << answer;
    EXPECT_EQ(answer["meaning"], host::ResultMeaning(kMorvendOk));
    EXPECT_GE(answer["ms"].get<double>(), 0.0);
    const json& path = answer["path"];
    // A chain of cubic pieces has 3k + 1 points: 4 for one piece, 7 for two. An empty path leaves
    // remainder 0 and fails here too.
    ASSERT_EQ(path.size() % 3, 1u);
    if (!paths.empty()) {
      EXPECT_GT(path.size(), paths.back().size());
      EXPECT_EQ(path[0], paths.back()[0]) << "the path grows at its end";
    }
    paths.push_back(path);
  }
  // The path ends near the third stroke's end.
  const json& end = paths.back().back();
  // The traced end may differ from the requested one, so up to 8 pixels are allowed on each axis.
  EXPECT_NEAR(end[0].get<double>(), strokes[2].end.x, 8);
  EXPECT_NEAR(end[1].get<double>(), strokes[2].end.y, 8);

  const json state = State();
  ASSERT_EQ(state["strokes"].size(), 3u);
  EXPECT_EQ(state["strokes"][1]["x1"], strokes[1].end.x);
  EXPECT_EQ(state["path"], paths.back());

  auto [status, undone] = Send("POST", "/api/undo");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(undone["strokes"].size(), 2u);
  // Checked in the undo's own answer and again through a new request, so that the answer and the
  // stored document cannot drift apart unnoticed.
  EXPECT_EQ(undone["path"], paths[1]);
  EXPECT_EQ(State()["path"], paths[1]);

  // The exports describe the same path.
  auto [jsonStatus, report] = Send("GET", "/api/path.json");
  EXPECT_EQ(jsonStatus, 200);
  EXPECT_EQ(report["path"], paths[1]);
  // One call is reported per stroke still in the document: three were made and one was undone.
  EXPECT_EQ(report["calls"].size(), 2u);
  const httplib::Result svg = client->Get("/api/path.svg");
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(svg->body.find("viewBox=\"0 0 640 480\""), std::string::npos);
  EXPECT_NE(svg->body.find("<path"), std::string::npos);
}

TEST_F(PenServerTest, AFailedCallKeepsThePathAndUndoSkipsIt) {
  ASSERT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
  const json path = State()["path"];
  // A stroke across the flat, textured background away from the object.
  const json failed = Stroke({{20, 460}, {21, 460}}, false, "new");
  // Stroke has already checked for status 200: a trace that fails is a valid answer with a
  // non-zero code, not an HTTP error.
  EXPECT_NE(failed["code"], kMorvendOk);
  EXPECT_EQ(failed["meaning"], host::ResultMeaning(failed["code"]));
  EXPECT_EQ(failed["subpath"], 1) << "the subpath it would have started";
  EXPECT_EQ(failed["path"], json::array());
  const json state = State();
  EXPECT_EQ(state["path"], path);
  EXPECT_EQ(state["subpaths"].size(), 1u);
  // The failed call is recorded among the strokes although it added no subpath, hence two strokes
  // but one subpath.
  EXPECT_EQ(state["strokes"].size(), 2u);
  // A single undo empties the path. Had it removed just the failed call, the first stroke's path
  // would still be here.
  EXPECT_EQ(Send("POST", "/api/undo").second["path"], json::array());
}

// A closed subpath stays closed: the next stroke starts a new one. The
// state, both exports and undo see every subpath.
TEST_F(PenServerTest, AStrokeAfterClosingStartsANewSubpath) {
  // `close` is true for the last stroke alone, when i + 1 equals the number of strokes.
  for (size_t i = 0; i < strokes.size(); ++i)
    ASSERT_EQ(Stroke(strokes[i], i + 1 == strokes.size())["code"], kMorvendOk) << "stroke " << i + 1;
  const json closed = State();
  ASSERT_TRUE(closed["closed"]);
  const json outline = closed["path"];
  // This is exact equality of the JSON points, not nearness.
  EXPECT_EQ(outline.front(), outline.back()) << "the closing brings the end onto the start";

  // Again along the first stroke: no straight line back into the outline.
  const json answer = Stroke(strokes[0]);
  ASSERT_EQ(answer["code"], kMorvendOk) << answer;
  EXPECT_EQ(answer["subpath"], 1);
  const json state = State();
  ASSERT_EQ(state["subpaths"].size(), 2u);
  // The parentheses around the json value keep the preprocessor from splitting the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(state["subpaths"][0], (json{{"closed", true}, {"path", outline}}));
  EXPECT_FALSE(state["closed"]);
  EXPECT_EQ(state["path"], answer["path"]) << "path is the current subpath";
  EXPECT_LT(state["path"].size(), outline.size());
  EXPECT_EQ(state["strokes"].back()["subpath"], 1);

  auto [jsonStatus, report] = Send("GET", "/api/path.json");
  EXPECT_EQ(report["subpaths"], state["subpaths"]);
  const httplib::Result svg = client->Get("/api/path.svg");
  ASSERT_TRUE(svg);
  size_t paths = 0;
  // Searching on from at + 1 moves past the match just found; without it the loop would find the
  // same one forever.
  for (size_t at = svg->body.find("<path"); at != std::string::npos; at = svg->body.find("<path", at + 1)) ++paths;
  EXPECT_EQ(paths, 2u);
  EXPECT_NE(svg->body.find(" Z\""), std::string::npos) << "the closed subpath is closed in the SVG";

  auto [status, undone] = Send("POST", "/api/undo");
  // The second subpath consisted of the undone stroke alone, so it disappears and the closed
  // outline is current again.
  EXPECT_EQ(undone["subpaths"].size(), 1u);
  EXPECT_TRUE(undone["closed"]);
  EXPECT_EQ(undone["path"], outline);
  EXPECT_EQ(Send("POST", "/api/undo").second["closed"], false) << "undo reopens the path";
}

// A stroke that starts beyond the pen's reach of the open path's end is not
// traced until the client says what it wants: a new subpath there, or the
// pen's straight join.
TEST_F(PenServerTest, AStrokeFarFromThePathsEndIsRefusedUntilTheClientChooses) {
  // Ties the two constants together at compile time, so changing one without the other stops the
  // build.
  static_assert(tool::kContinuationReach == WindowHalfSize(kContinuationMode),
                "the host's reach is the pen's continuation window");
  ASSERT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
  const json before = State();
  const Point2d end{before["path"].back()[0], before["path"].back()[1]};
  const tool::Stroke& far = strokes[2];  // along the outline, but a stroke's length on
  // Sent directly because Stroke() expects status 200, and without "start" because the refusal
  // depends on the client not having chosen.
  auto [status, refusal] = Send("POST", "/api/stroke",
                                json{{"x0", far.start.x}, {"y0", far.start.y}, {"x1", far.end.x}, {"y1", far.end.y}}.dump());
  EXPECT_EQ(status, 409);
  EXPECT_TRUE(refusal["far"]);
  EXPECT_EQ(refusal["reach"], tool::kContinuationReach);
  // The distance is the larger of the two axis offsets, rounded up, not the straight-line length:
  // offsets of 20.3 and 4 give 21. This suits a reach that is half the side of a square window.
  EXPECT_EQ(refusal["distance"], int(std::ceil(std::max(std::abs(far.start.x - end.x), std::abs(far.start.y - end.y)))));
  EXPECT_NE(refusal["error"].get<std::string>().find("farther than the 8 px"), std::string::npos) << refusal;
  // Compares the entire state, so a refused stroke must not even be recorded, unlike one that was
  // tried and failed.
  EXPECT_EQ(State(), before);

  const json started = Stroke(far, false, "new");
  ASSERT_EQ(started["code"], kMorvendOk) << started;
  EXPECT_EQ(started["subpath"], 1);
  EXPECT_EQ(State()["subpaths"][0], before["subpaths"][0]);
  // Back to the single subpath, so that "join" is tried from the same position as "new" was.
  ASSERT_TRUE(Send("POST", "/api/undo").second["subpaths"] == before["subpaths"]);
  const json joined = Stroke(far, false, "join");
  ASSERT_EQ(joined["code"], kMorvendOk) << joined;
  EXPECT_EQ(joined["subpath"], 0);
  EXPECT_EQ(State()["subpaths"].size(), 1u);

  // A start right at the reach continues the path without asking.
  ASSERT_TRUE(Send("POST", "/api/undo").second["subpaths"] == before["subpaths"]);
  // The 1 subtracted leaves room for rounding. With a reach of 8, x ends up 6.5 to 7.5 pixels from
  // the path's end and y at most half a pixel, so the start stays within reach whatever fraction
  // the end has.
  const tool::Stroke near{{int32_t(std::lround(end.x)) + tool::kContinuationReach - 1, int32_t(std::lround(end.y))},
                          strokes[1].end};
  const json continued = Stroke(near);
  EXPECT_EQ(continued["code"], kMorvendOk) << continued;
  EXPECT_EQ(continued["subpath"], 0);
}

TEST_F(PenServerTest, ANewImageStartsANewDocumentWithTheSameSettings) {
  ASSERT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
  auto [set, settings] = Send("POST", "/api/settings", R"({"singlePiece": true, "fitToleranceX2": 4})");
  EXPECT_EQ(set, 200);
  EXPECT_EQ(settings["singlePiece"], true);
  EXPECT_EQ(settings["fitToleranceX2"], 4);
  // Not named in the request and therefore unchanged: a settings request updates just the fields
  // it holds.
  EXPECT_EQ(settings["cornerScale"], 6);

  auto [status, state] = Send("PUT", "/api/image?name=disc.png", DiscPng());
  ASSERT_EQ(status, 200) << state;
  EXPECT_EQ(state["width"], 240);
  EXPECT_EQ(state["height"], 200);
  EXPECT_EQ(state["image"], "disc.png");
  EXPECT_TRUE(state["path"].empty());
  EXPECT_TRUE(state["strokes"].empty());
  EXPECT_EQ(state["settings"], settings);

  // The path follows the disc's outline, not the sample's.
  const json answer = Stroke({{61, 96}, {118, 41}});
  // Both ends lie about 59 pixels from the centre (120, 100), just inside the circle of radius 60,
  // so the stroke runs near the disc's edge.
  ASSERT_EQ(answer["code"], kMorvendOk) << answer;
  const json& path = answer["path"];
  // Steps of 3 visit the anchors, which lie on the curve. The handles between them may lie off the
  // circle and are not checked.
  for (size_t i = 0; i < path.size(); i += 3)
    EXPECT_NEAR(std::hypot(path[i][0].get<double>() - 120, path[i][1].get<double>() - 100), 60, 2) << path[i];
  const httplib::Result image = client->Get("/api/image");
  ASSERT_TRUE(image);
  tool::Picture served;
  std::string error;
  EXPECT_EQ(tool::DecodePicture({image->body.begin(), image->body.end()}, "served", served, error),
            tool::DecodeStatus::kDecoded) << error;
  EXPECT_EQ(served.width, 240);
}

TEST_F(PenServerTest, BadInputGetsA4xxInWordsAndTheServerGoesOn) {
  // Gives the document something to lose, so the comparison after the loop can show damage done by
  // a bad request.
  ASSERT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
  const json before = State();
  // `error` is a fragment the answer's message must contain, not the whole message; `what` labels
  // the row in failure output.
  struct Case {
    const char* what;
    std::string method, path, body;
    httplib::Headers headers;
    int status;
    std::string error;
  } cases[] = {
      {"malformed JSON", "POST", "/api/stroke", "{x0", {}, 400, "not JSON"},
      {"not an object", "POST", "/api/stroke", "[1, 2]", {}, 400, "JSON object"},
      {"missing field", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 3})", {}, 400, "missing field \"y1\""},
      {"fractional field", "POST", "/api/stroke", R"({"x0": 1.5, "y0": 2, "x1": 3, "y1": 4})", {}, 400, "\"x0\" must be an integer"},
      {"text field", "POST", "/api/stroke", R"({"x0": 1, "y0": "2", "x1": 3, "y1": 4})", {}, 400, "\"y0\" must be an integer"},
      {"field past int32", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 4294967296, "y1": 4})", {}, 400, "\"x1\" must be an integer"},
      {"close not a flag", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 3, "y1": 4, "close": 1})", {}, 400, "true or false"},
      {"unknown stroke field", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 3, "y1": 4, "closed": true})", {}, 400, "unknown field \"closed\""},
      {"start not a choice", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 3, "y1": 4, "start": "later"})", {}, 400, "\"start\" must be"},
      {"stroke of no length", "POST", "/api/stroke", R"({"x0": 5, "y0": 6, "x1": 5, "y1": 6})", {}, 400, "no length"},
      {"random bytes", "POST", "/api/stroke", RandomBytes(64, 1), {}, 400, "not JSON"},
      {"byte order marks of UTF-16", "POST", "/api/stroke", "\xff\xfe{\"x0\":1}", {}, 400, "not JSON"},
      {"a field of invalid UTF-8", "POST", "/api/stroke", "{\"x0\":\"\xff\",\"y0\":0,\"x1\":1,\"y1\":1}", {}, 400, "not JSON"},
      {"a key of invalid UTF-8", "POST", "/api/stroke", "{\"x\xc3\":1}", {}, 400, "not JSON"},
      {"settings of random bytes", "POST", "/api/settings", RandomBytes(64, 2), {}, 400, "not JSON"},
      {"stroke off the image", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 640, "y1": 4})", {}, 400, "outside the 640 x 480 image"},
      {"unknown setting of invalid UTF-8", "POST", "/api/settings", "{\"sp\\u00ffed\": 3}", {}, 400, "unknown setting \"sp\\xc3\\xbfed\""},
      {"number past a double", "POST", "/api/settings", R"({"cornerScale": 1e400})", {}, 400, "not JSON"},
      {"setting out of range", "POST", "/api/settings", R"({"cornerScale": 0})", {}, 400, "cornerScale must lie from 1 to 1000"},
      {"unknown setting", "POST", "/api/settings", R"({"speed": 3})", {}, 400, "unknown setting \"speed\""},
      {"flag setting as text", "POST", "/api/settings", R"({"greyEdges": "yes"})", {}, 400, "true or false"},
      {"undecodable image", "PUT", "/api/image", "plain words, not a picture", {}, 400, "not a PNG, JPEG, BMP or TGA"},
      {"truncated image", "PUT", "/api/image", DiscPng().substr(0, 40), {}, 400, "truncated"},
      {"empty image", "PUT", "/api/image", "", {}, 400, "empty"},
      {"over 100 megapixels", "PUT", "/api/image", PngHeader(12000, 9000), {}, 413, "100 megapixels"},
      {"the largest size a header holds", "PUT", "/api/image", PngHeader(0xffffffffu, 0xffffffffu), {}, 413, "100 megapixels"},
      {"body over 64 MiB", "PUT", "/api/image", std::string(tool::kMaxBodyBytes + 1, 'x'), {}, 413, "64 MiB"},
      {"another host name", "GET", "/api/state", "", {{"Host", "attacker.example:" + std::to_string(port)}}, 403, "answers only to"},
      {"another site's page", "POST", "/api/undo", "", {{"Origin", "http://attacker.example"}}, 403, "other sites"},
      {"no such resource", "GET", "/api/nothing", "", {}, 404, "no such"},
  };
  for (const Case& k : cases) {
    // Valid UTF-8 whatever the request held, or json::parse gives null.
    auto [status, answer] = Send(k.method, k.path, k.body, k.headers);
    EXPECT_EQ(status, k.status) << k.what;
    // Fatal, unlike the status check: indexing a value that is not an object would throw on the
    // next line.
    ASSERT_TRUE(answer.is_object() && answer.contains("error")) << k.what << ": " << answer;
    EXPECT_NE(answer["error"].get<std::string>().find(k.error), std::string::npos) << k.what << ": " << answer;
  }
  EXPECT_EQ(State(), before) << "bad input changes nothing";
  // Requests a browser never sends but curl does: a POST with no body at
  // all, and raw image bytes without a JSON type or any type.
  EXPECT_EQ(SendRaw("POST /api/undo HTTP/1.1\r\n" + Host() + "\r\n").first, 200) << "no body, no waiting";
  // An opening and a closing boundary with an empty part between them; Content-Length is computed
  // from this string, so it can be edited freely.
  const std::string form = "--b\r\n\r\n--b--\r\n";
  auto [formStatus, formAnswer] = SendRaw("POST /api/stroke HTTP/1.1\r\n" + Host() +
                                          "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                                          std::to_string(form.size()) + "\r\n\r\n" + form);
  EXPECT_EQ(formStatus, 415) << formAnswer;
  EXPECT_EQ(State()["strokes"].size(), 0u) << "the undo above took the stroke back";
  // A name that is not UTF-8 is shown with a replacement character.
  auto [oddStatus, odd] = Send("PUT", "/api/image?name=%FFodd.png", DiscPng());
  EXPECT_EQ(oddStatus, 200) << odd;
  // EF BF BD is U+FFFD, the replacement character, in UTF-8. The %FF in the query decodes to a
  // byte that UTF-8 never uses.
  EXPECT_EQ(State()["image"], "\xef\xbf\xbdodd.png");
  const std::vector<uint8_t> sample = test::ReadFileBytes(tool::SamplePicturePath());
  ASSERT_GT(sample.size(), 8192u) << "larger than a form's limit";
  // curl labels --data-binary with the form type unless told otherwise, so an upload of this size
  // has to pass with that label as well as with none.
  for (const std::string type : {"", "Content-Type: application/x-www-form-urlencoded\r\n"}) {
    const std::string request = "PUT /api/image?name=again.png HTTP/1.1\r\n" + Host() + type +
                                "Content-Length: " + std::to_string(sample.size()) + "\r\n\r\n" +
                                std::string(sample.begin(), sample.end());
    auto [status, state] = SendRaw(request);
    EXPECT_EQ(status, 200) << type << state;
    EXPECT_EQ(state["width"], 640) << type;
  }
  // The names the server is reached by pass.
  for (const std::string& host : {"localhost:" + std::to_string(port), "127.0.0.1:" + std::to_string(port)})
    EXPECT_EQ(Send("GET", "/api/state", "", {{"Host", host}}).first, 200) << host;
  // The loop above put the sample picture back in place of the disc, so a stroke made for the
  // sample can be traced again.
  EXPECT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
}

// Several clients at once, each a seeded mix of good strokes and malformed
// or hostile requests. Every good stroke is answered, nothing gets a 5xx,
// and the document holds exactly the strokes answered.
TEST_F(PenServerTest, ClientsSendingGoodAndMalformedRequestsAtOnceLeaveAConsistentDocument) {
  constexpr int kClients = 6, kRequests = 40;
  struct Tally {
    int strokes = 0, goodStrokes = 0, refused = 0;
    std::vector<std::string> faults;
  };
  // Sized before the threads start and not resized afterwards. Each client writes to its own
  // element, so no lock is needed.
  std::vector<Tally> tallies(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      Tally& tally = tallies[size_t(c)];
      // A seed per client makes their mixes differ while each repeats from run to run. The way the
      // requests interleave still varies.
      std::mt19937 random(uint32_t(100 + c));
      httplib::Client http("127.0.0.1", port);
      http.set_read_timeout(60);
      for (int r = 0; r < kRequests; ++r) {
        const tool::Stroke& s = strokes[random() % strokes.size()];
        // "start" is always given, so a good stroke cannot be refused for being far from the
        // path's end, wherever the other clients have left it.
        json good{{"x0", s.start.x}, {"y0", s.start.y}, {"x1", s.end.x}, {"y1", s.end.y},
                  {"start", random() % 2 ? "new" : "join"}};
        std::string path = "/api/stroke", body;
        // Eight kinds, equally likely: 0 and 1 are good strokes, 2 to 6 are damaged or unsuitable
        // bodies, and 7 reads the state.
        const uint32_t kind = random() % 8;
        if (kind <= 1) body = good.dump();
        if (kind == 2) body = RandomBytes(1 + random() % 96, random());
        if (kind == 3) {  // a good body with bytes changed: anything may come of it
          body = good.dump();
          // Three changed bytes may still leave a valid request, for instance with another digit.
          // Such a stroke counts in `strokes` if answered with 200, but not in `goodStrokes`.
          for (int k = 0; k < 3; ++k) body[random() % body.size()] = char(random() & 0xff);
        }
        // Inserted at index 1, right after the opening brace. C3 opens a two-byte UTF-8 sequence,
        // and 28 is not a continuation byte.
        if (kind == 4) body = good.dump().insert(1, "\"x0\":\"\xc3\x28\",");
        if (kind == 5) path = "/api/settings", body = random() % 2 ? RandomBytes(64, random()) : R"({"cornerScale":1e400})";
        // The brackets are never closed, so the body stays malformed even when random() % 64 is 0.
        if (kind == 6) body = R"({"x0":1,"y0":2,"x1":3,"y1":4,"unknown":[)" + std::string(random() % 64, '[');
        const httplib::Result answer = kind == 7 ? http.Get("/api/state") : http.Post(path, body, "application/json");
        if (!answer) {
          // Collected as text and reported by the main thread once all clients are done.
          tally.faults.push_back("request " + std::to_string(r) + ": no answer");
          continue;
        }
        const json reply = json::parse(answer->body, nullptr, false);
        if (answer->status >= 500 || reply.is_discarded())
          tally.faults.push_back("request " + std::to_string(r) + " (" + std::to_string(kind) + "): " +
                                 std::to_string(answer->status) + " " + answer->body);
        // Kind 7 leaves `path` at its default although it asked for the state, so it has to be
        // excluded explicitly.
        const bool traced = answer->status == 200 && path == "/api/stroke" && kind != 7;
        if (traced && !reply.contains("code")) tally.faults.push_back("a stroke answered without a code");
        tally.strokes += traced;
        if (kind <= 1) tally.goodStrokes += traced;
        if (kind <= 1 && !traced) tally.faults.push_back("good stroke refused: " + answer->body);
        tally.refused += answer->status >= 400;
      }
    });
  // The joins also make the clients' writes to `tallies` visible here, so the sums below must come
  // after them.
  for (std::thread& t : clients) t.join();
  int strokesAnswered = 0, refused = 0;
  for (const Tally& tally : tallies) {
    for (const std::string& fault : tally.faults) ADD_FAILURE() << fault;
    strokesAnswered += tally.strokes;
    refused += tally.refused;
    EXPECT_GT(tally.goodStrokes, 0);
  }
  // Kinds 2, 4, 5 and 6 are meant to be refused, about half of the 240 requests. Asking for more
  // than 60 leaves a wide margin for the random mix.
  EXPECT_GT(refused, kClients * kRequests / 4);
  const json state = State();
  // No client sends an undo or a new image, so strokes only accumulate. Failed traces count on
  // both sides, since they too are answered with 200 and recorded.
  ASSERT_EQ(state["strokes"].size(), size_t(strokesAnswered));
  for (const json& subpath : state["subpaths"]) {
    EXPECT_EQ(subpath["path"].size() % 3, 1u);
    for (const json& point : subpath["path"])
      EXPECT_TRUE(std::isfinite(point[0].get<double>()) && std::isfinite(point[1].get<double>()));
  }
  // Equality is allowed because a failed "new" stroke names the subpath it would have started:
  // with one subpath present it reports 1.
  for (const json& stroke : state["strokes"]) EXPECT_LE(stroke["subpath"].get<size_t>(), state["subpaths"].size());
  EXPECT_EQ(state["path"], state["subpaths"].back()["path"]);
}

// A second server on a port in use fails to bind and says so.
TEST_F(PenServerTest, APortInUseIsRefusedInWords) {
  tool::Picture picture{4, 4, 1, std::vector<uint8_t>(16)};
  tool::PenServer second(library, std::make_unique<tool::Document>(library, "second", std::move(picture)),
                         "127.0.0.1");
  std::string error;
  // The fixture's server holds the port for the whole test, which is what makes this Bind fail.
  // `second` is never run, so it needs no thread and no Stop.
  EXPECT_EQ(second.Bind(port, error), -1);
  EXPECT_NE(error.find("port " + std::to_string(port) + " is in use"), std::string::npos) << error;
}

}  // namespace
}  // namespace morvend

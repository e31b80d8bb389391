// The page's JSON interface over loopback: a server on 127.0.0.1 in this
// process, driven by an HTTP client with short timeouts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "image_io.h"
#include "options.h"
#include "pen_server.h"
#include "support/test_support.h"

namespace morvend {
namespace {

using nlohmann::json;

// Gives each test its own server on the sample picture, run on a second thread, and a client that
// talks to it over real HTTP. Tests therefore see only what the interface answers, and no strokes
// or settings carry over between them.
class PenServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Load(test::ThisTestModuleFolder()));
    tool::Picture sample;
    std::string error;
    ASSERT_TRUE(tool::LoadPicture(tool::SamplePicturePath(), sample, error)) << error;
    ASSERT_TRUE(tool::ReadStrokeFile(tool::SampleStrokesPath(), strokes, error)) << error;
    server = std::make_unique<tool::PenServer>(
        library, std::make_unique<tool::Document>(library, "sample.png", std::move(sample)), "127.0.0.1");
    // Port 0 leaves the choice of a free port to the system, so runs side by side do not collide.
    // Binding comes before the thread starts because the client needs the number.
    port = server->Bind(0);
    ASSERT_GT(port, 0);
    serving = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // With time limits, a server that hangs fails the test instead of blocking it for good.
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    client->set_write_timeout(30);
  }
  // Also runs when an assertion in SetUp failed, so the server or the thread may be absent. Stop
  // must come before join, as the thread is inside Run; a thread still joinable when destroyed
  // would end the process.
  void TearDown() override {
    if (server) server->Stop();
    if (serving.joinable()) serving.join();
  }

  // The answer's status and its body as JSON (null when it is not JSON).
  std::pair<int, json> Send(const std::string& method, const std::string& path, const std::string& body = "",
                            const httplib::Headers& headers = {}) {
    // Methods other than GET and PUT go out as POST, and a GET drops the body.
    httplib::Result r = method == "GET"    ? client->Get(path, headers)
                        : method == "PUT"  ? client->Put(path, headers, body, "application/octet-stream")
                                           : client->Post(path, headers, body, "application/json");
    // Status -1 stands for no HTTP answer at all, such as a refused connection or a timeout.
    if (!r) return {-1, json()};
    // The false turns off exceptions: a body that is not JSON gives a discarded value, for which
    // is_object() is false.
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  // Expects status 200 even for strokes that find no path, because the outcome of the call is
  // reported in the answer's "code".
  json Stroke(const tool::Stroke& s, bool close = false) {
    auto [status, answer] = Send("POST", "/api/stroke",
                                 json{{"x0", s.start.x}, {"y0", s.start.y}, {"x1", s.end.x}, {"y1", s.end.y},
                                      {"close", close}}
                                     .dump());
    EXPECT_EQ(status, 200) << answer;
    return answer;
  }
  json State() {
    auto [status, state] = Send("GET", "/api/state");
    EXPECT_EQ(status, 200);
    return state;
  }

  // Declared before the server, and so destroyed after it; the server and its document are both
  // built on this library.
  host::SmearLibrary library;
  std::vector<tool::Stroke> strokes;
  std::unique_ptr<tool::PenServer> server;
  int port = -1;
  std::thread serving;
  std::unique_ptr<httplib::Client> client;
};

// A 240 x 200 grey disc, as PNG bytes.
std::string DiscPng() {
  tool::Picture p{240, 200, 1, std::vector<uint8_t>(240 * 200)};
  // Tests pixel centres against a circle of radius 60 around (120, 100), giving grey 180 inside
  // and 60 outside.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x)
      p.pixels[size_t(y * 240 + x)] = std::hypot(x + 0.5 - 120, y + 0.5 - 100) < 60 ? 180 : 60;
  const std::vector<uint8_t> png = tool::PngBytes(p);
  return std::string(png.begin(), png.end());
}

// A PNG header that claims `width` x `height` pixels, and no pixels.
std::string PngHeader(uint32_t width, uint32_t height) {
  // The explicit length keeps the zero bytes, at which a plain literal would end: 8 bytes of
  // signature, 4 of chunk length and 4 of chunk type.
  std::string h("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores numbers with the high byte first: 12000 is written as 00 00 2e e0.
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) h += char((v >> shift) & 0xff);
  h += std::string("\x08\x02\0\0\0\0\0\0\0", 9);  // 8-bit RGB, then a CRC that is not checked
  return h;
}

TEST_F(PenServerTest, StrokesOnTheSampleChainAndUndoTakesTheLastBack) {
  const json first = State();
  EXPECT_EQ(first["width"], 640);
  EXPECT_EQ(first["height"], 480);
  EXPECT_TRUE(first["path"].empty());
  EXPECT_EQ(first["settings"]["cornerScale"], 6);

  // Keeps the path as it stood after each stroke, so that undo can be compared with the exact
  // earlier path.
  std::vector<json> paths;
  for (int i = 0; i < 3; ++i) {
    const json answer = Stroke(strokes[size_t(i)]);
    ASSERT_EQ(answer["code"], kMorvendOk) << answer;
    EXPECT_EQ(answer["meaning"], host::ResultMeaning(kMorvendOk));
    EXPECT_GE(answer["ms"].get<double>(), 0.0);
    const json& path = answer["path"];
    // A chain of k cubic segments has 3k + 1 points. This also rules out an empty path, so the
    // reads of path[0] and back() below are valid.
    ASSERT_EQ(path.size() % 3, 1u);
    if (!paths.empty()) {
      EXPECT_GT(path.size(), paths.back().size());
      EXPECT_EQ(path[0], paths.back()[0]) << "the path grows at its end";
    }
    paths.push_back(path);
  }
  // The path ends near the third stroke's end.
  const json& end = paths.back().back();
  EXPECT_NEAR(end[0].get<double>(), strokes[2].end.x, 8);
  EXPECT_NEAR(end[1].get<double>(), strokes[2].end.y, 8);

  const json state = State();
  ASSERT_EQ(state["strokes"].size(), 3u);
  EXPECT_EQ(state["strokes"][1]["x1"], strokes[1].end.x);
  EXPECT_EQ(state["path"], paths.back());

  // Undoing the third stroke must restore paths[1], the path after the second. Reading the state
  // again shows that the server stored the change and did not merely report it.
  auto [status, undone] = Send("POST", "/api/undo");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(undone["strokes"].size(), 2u);
  EXPECT_EQ(undone["path"], paths[1]);
  EXPECT_EQ(State()["path"], paths[1]);

  // The exports describe the same path.
  auto [jsonStatus, report] = Send("GET", "/api/path.json");
  EXPECT_EQ(jsonStatus, 200);
  EXPECT_EQ(report["path"], paths[1]);
  // The report lists the calls still in force, so the undone one is gone from it as well.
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
  const json failed = Stroke({{20, 460}, {21, 460}});
  EXPECT_NE(failed["code"], kMorvendOk);
  EXPECT_EQ(failed["path"], path);
  EXPECT_NE(failed["meaning"], host::ResultMeaning(kMorvendOk));
  // The failed call is still recorded as a stroke, although it added nothing to the path.
  EXPECT_EQ(State()["strokes"].size(), 2u);
  // A single undo empties the path: it passes over the failed call and takes back the first
  // stroke, the last one that had changed anything.
  EXPECT_EQ(Send("POST", "/api/undo").second["path"], json::array());
}

TEST_F(PenServerTest, ANewImageStartsANewDocumentWithTheSameSettings) {
  ASSERT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
  // Sends only two settings; cornerScale, which is left out, must keep its value of 6.
  auto [set, settings] = Send("POST", "/api/settings", R"({"singlePiece": true, "fitToleranceX2": 4})");
  EXPECT_EQ(set, 200);
  EXPECT_EQ(settings["singlePiece"], true);
  EXPECT_EQ(settings["fitToleranceX2"], 4);
  EXPECT_EQ(settings["cornerScale"], 6);

  auto [status, state] = Send("PUT", "/api/image?name=disc.png", DiscPng());
  ASSERT_EQ(status, 200) << state;
  EXPECT_EQ(state["width"], 240);
  EXPECT_EQ(state["height"], 200);
  EXPECT_EQ(state["image"], "disc.png");
  EXPECT_TRUE(state["path"].empty());
  EXPECT_TRUE(state["strokes"].empty());
  // Compares the whole settings object, so a new image may not reset even one of them.
  EXPECT_EQ(state["settings"], settings);

  // The path follows the disc's outline, not the sample's.
  const json answer = Stroke({{61, 96}, {118, 41}});
  ASSERT_EQ(answer["code"], kMorvendOk) << answer;
  const json& path = answer["path"];
  // The step of 3 visits the points where segments meet, which lie on the curve. The control
  // points between them need not lie on the circle and are left out.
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
  ASSERT_EQ(Stroke(strokes[0])["code"], kMorvendOk);
  // Taken after a successful stroke, so that there is a path and a stroke which bad input could
  // damage.
  const json before = State();
  // Each row is one request with the status it must get and a fragment its error text must
  // contain. Several sit just past a limit: x1 640 where columns end at 639, a body one byte over
  // the maximum, and 4294967296, which would turn into 0 if cut to 32 bits. The claimed 12000 x
  // 9000 pixels make 108 million without any pixel data being sent.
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
      {"stroke off the image", "POST", "/api/stroke", R"({"x0": 1, "y0": 2, "x1": 640, "y1": 4})", {}, 400, "outside the 640 x 480 image"},
      {"setting out of range", "POST", "/api/settings", R"({"cornerScale": 0})", {}, 400, "cornerScale must lie from 1 to 1000"},
      {"unknown setting", "POST", "/api/settings", R"({"speed": 3})", {}, 400, "unknown setting \"speed\""},
      {"flag setting as text", "POST", "/api/settings", R"({"greyEdges": "yes"})", {}, 400, "true or false"},
      {"undecodable image", "PUT", "/api/image", "plain words, not a picture", {}, 400, "not a PNG, JPEG, BMP or TGA"},
      {"truncated image", "PUT", "/api/image", DiscPng().substr(0, 40), {}, 400, "truncated"},
      {"empty image", "PUT", "/api/image", "", {}, 400, "empty"},
      {"over 100 megapixels", "PUT", "/api/image", PngHeader(12000, 9000), {}, 413, "100 megapixels"},
      {"body over 64 MiB", "PUT", "/api/image", std::string(tool::kMaxBodyBytes + 1, 'x'), {}, 413, "64 MiB"},
      {"another host name", "GET", "/api/state", "", {{"Host", "attacker.example:" + std::to_string(port)}}, 403, "answers only to"},
      {"another site's page", "POST", "/api/undo", "", {{"Origin", "http://attacker.example"}}, 403, "other sites"},
      {"no such resource", "GET", "/api/nothing", "", {}, 404, "no such"},
  };
  for (const Case& k : cases) {
    auto [status, answer] = Send(k.method, k.path, k.body, k.headers);
    EXPECT_EQ(status, k.status) << k.what;
    // Stops at the first answer without an error field, since reading that field from a constant
    // value requires it to exist.
    ASSERT_TRUE(answer.is_object() && answer.contains("error")) << k.what << ": " << answer;
    EXPECT_NE(answer["error"].get<std::string>().find(k.error), std::string::npos) << k.what << ": " << answer;
  }
  EXPECT_EQ(State(), before) << "bad input changes nothing";
  // The names the server is reached by pass.
  for (const std::string& host : {"localhost:" + std::to_string(port), "127.0.0.1:" + std::to_string(port)})
    EXPECT_EQ(Send("GET", "/api/state", "", {{"Host", host}}).first, 200) << host;
  // The same server must still accept a valid stroke after all the refusals.
  EXPECT_EQ(Stroke(strokes[1])["code"], kMorvendOk);
}

TEST_F(PenServerTest, CallsFromManyClientsAreServedOneAtATime) {
  std::vector<std::thread> clients;
  // A client that gets no 200 answer leaves its -1 in place, which the check after the joins
  // catches. Each thread writes only its own element, so no lock is needed.
  std::vector<int> codes(4, -1);
  for (size_t i = 0; i < codes.size(); ++i)
    clients.emplace_back([&, i] {
      // Every thread opens its own client instead of sharing the fixture's, so the requests can
      // really overlap.
      httplib::Client c("127.0.0.1", port);
      // Longer than the fixture's 30 seconds, because a request may have to wait for the others to
      // finish.
      c.set_read_timeout(60);
      const tool::Stroke& s = strokes[i];
      const auto r = c.Post("/api/stroke", json{{"x0", s.start.x}, {"y0", s.start.y}, {"x1", s.end.x}, {"y1", s.end.y}}.dump(),
                            "application/json");
      if (r && r->status == 200) codes[i] = json::parse(r->body)["code"];
    });
  for (std::thread& t : clients) t.join();
  const json state = State();
  // The order in which the strokes arrive is open, so the test checks what holds for any order:
  // four recorded strokes and a path of whole segments.
  ASSERT_EQ(state["strokes"].size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_GE(codes[i], 0) << "client " << i;
  const json& path = state["path"];
  EXPECT_EQ(path.size() % 3, 1u);
}

}  // namespace
}  // namespace morvend

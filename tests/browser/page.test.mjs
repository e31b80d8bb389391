// The morvend serve page in headless Chromium: strokes dragged with the mouse
// along the sample's outline, the path the page shows, undo, export, a
// closed path and the subpath after it, a stroke far from the path's end, a
// failed stroke and errors in words. Leaves screenshots in MORVEND_ARTEFACTS.
//   MORVEND_TOOL       the morvend executable
//   MORVEND_MODULES    the folder of the three modules (copied, for a private stroke record)
//   MORVEND_ARTEFACTS  where the screenshot and the copy go
//   CHROMIUM           the browser (default /usr/bin/chromium)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.MORVEND_TOOL;
const artefacts = process.env.MORVEND_ARTEFACTS ?? join(here, "artefacts");
const sampleStrokes = readFileSync(join(here, "../../samples/sample.strokes"), "utf8")
  .split("\n").map((l) => l.replace(/#.*/, "").trim()).filter(Boolean).map((l) => l.split(/\s+/).map(Number));

let server, browser, page, url;

// Starts `morvend serve` on a free loopback port; resolves to its address.
function startServer() {
  const library = join(artefacts, "modules");
  mkdirSync(library, { recursive: true });
  for (const m of ["Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"])
    copyFileSync(join(process.env.MORVEND_MODULES, m), join(library, m));
  server = spawn(tool, ["serve", "--port", "0", "--exit-after", "240", "--library", library],
                 { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("morvend serve printed no address: " + out)), 20000);
    server.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) { clearTimeout(timer); resolve(m[0]); }
    });
    server.on("exit", (code) => reject(new Error("morvend serve ended with " + code + ": " + out)));
  });
}

before(async () => {
  assert.ok(tool, "MORVEND_TOOL names the morvend executable");
  mkdirSync(artefacts, { recursive: true });
  url = await startServer();
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu"],
    timeout: 60000,
  });
  page = await browser.newPage({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  page.setDefaultTimeout(30000);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await page.goto(url);
  await page.waitForSelector("body[data-ready=true]");
  assert.deepEqual(errors, []);
});

after(async () => {
  await browser?.close();
  server?.kill();
});

const state = async () => (await fetch(url + "api/state")).json();
const shownPath = async () => JSON.parse(await page.locator("#canvas").getAttribute("data-path"));
const shownSubpaths = async () => JSON.parse(await page.locator("#canvas").getAttribute("data-subpaths"));
// Presses the button `choice` of the question over the picture, after checking its words.
async function answer(words, choice) {
  await page.locator("#ask.shown").waitFor();
  assert.match(await page.locator("#askText").textContent(), words);
  await page.click("#askButtons button[data-choice=" + choice + "]");
  await page.locator("#ask.shown").waitFor({ state: "detached" });
}
const strokeCount = () => page.locator("#history li:not(.empty)").count();

async function waitForStrokes(n) {
  await page.waitForFunction((n) => document.querySelectorAll("#history li:not(.empty)").length === n &&
                                    !document.querySelector("#busy.shown"), n);
}

// Image pixels to the page's coordinates, through the view the page drew with.
async function toPage(x, y) {
  const view = JSON.parse(await page.locator("#canvas").getAttribute("data-view"));
  const box = await page.locator("#canvas").boundingBox();
  return [box.x + view.x + (x + 0.5) * view.scale, box.y + view.y + (y + 0.5) * view.scale];
}

async function dragStroke([x0, y0, x1, y1]) {
  const [a, b] = await toPage(x0, y0), [c, d] = await toPage(x1, y1);
  await page.mouse.move(a, b);
  await page.mouse.down();
  await page.mouse.move(c, d, { steps: 12 });
  await page.mouse.up();
}

test("three strokes dragged along the outline snap into one path; undo and export", async () => {
  for (let i = 0; i < 3; i++) {
    await dragStroke(sampleStrokes[i]);
    await waitForStrokes(i + 1);
    await assert.doesNotReject(page.locator("#result.ok").waitFor(), "stroke " + (i + 1) + " succeeds");
  }
  assert.match(await page.locator("#result").textContent(), /^Stroke 3: traced \(code 0\) · \d+\.\d ms/);
  const path = await shownPath();
  const served = await state();
  assert.deepEqual(path, served.path, "the page draws the server's path");
  assert.ok(path.length >= 4 && (path.length - 1) % 3 === 0, "a Bezier chain");
  const [ex, ey] = path[path.length - 1], end = sampleStrokes[2];
  assert.ok(Math.hypot(ex - end[2], ey - end[3]) < 8, "the path ends near the third stroke's end");
  assert.ok(served.strokes.every((s) => s.code === 0));
  assert.match(await page.locator("#summary").textContent(), /\d+ segments, \d+ anchors/);
  await page.screenshot({ path: join(artefacts, "page-three-strokes.png") });

  await page.click("#undo");
  await waitForStrokes(2);
  const undone = await shownPath();
  assert.ok(undone.length < path.length, "undo takes the last stroke back");
  assert.deepEqual(undone, (await state()).path);

  const [svgDownload] = await Promise.all([page.waitForEvent("download"), page.click("#exportSvg")]);
  const svg = readFileSync(await svgDownload.path(), "utf8");
  assert.match(svg, /^<\?xml/);
  assert.match(svg, /viewBox="0 0 640 480"/);
  const [jsonDownload] = await Promise.all([page.waitForEvent("download"), page.click("#exportJson")]);
  const report = JSON.parse(readFileSync(await jsonDownload.path(), "utf8"));
  assert.deepEqual(report.path, undone);
  assert.equal(report.calls.length, 2);
});

test("a file that is not an image is refused in words, and the page goes on", async () => {
  const before = await strokeCount();
  await page.setInputFiles("#file", { name: "notes.png", mimeType: "image/png", buffer: Buffer.from("not a picture") });
  await answer(/Open notes\.png\? The 2 strokes on this picture will be dropped/, "open");
  await page.locator("#error.shown").waitFor();
  assert.match(await page.locator("#errorText").textContent(), /notes\.png: not a PNG, JPEG, BMP or TGA image/);
  assert.equal(await strokeCount(), before, "the document is kept");
  await page.click("#errorClose");
  await dragStroke(sampleStrokes[2]);
  await waitForStrokes(before + 1);
});

test("a setting out of range is refused and the control shows the kept value", async () => {
  await page.fill("[data-setting=cornerScale]", "0");
  await page.press("[data-setting=cornerScale]", "Enter");
  await page.locator("#error.shown").waitFor();
  assert.match(await page.locator("#errorText").textContent(), /^corner scale must lie from 1 to 1000/);
  assert.equal(await page.inputValue("[data-setting=cornerScale]"), "6");
  await page.click("#errorClose");
});

test("a closed path stays closed: the next stroke starts a new subpath, and undo goes back across", async () => {
  for (let i = 3; i < sampleStrokes.length; i++) {
    if (i === sampleStrokes.length - 1) await page.check("#closeNext");
    await dragStroke(sampleStrokes[i]);
    await waitForStrokes(i + 1);
  }
  const closed = await state();
  assert.ok(closed.strokes.every((s) => s.code === 0), JSON.stringify(closed.strokes.map((s) => s.code)));
  assert.equal(closed.closed, true);
  assert.ok(await page.locator("#close").isDisabled(), "a closed path cannot be closed again");
  assert.match(await page.locator("#summary").textContent(), /closed \(the next stroke starts a new subpath\)/);

  await dragStroke(sampleStrokes[0]);
  await waitForStrokes(sampleStrokes.length + 1);
  const after = await state();
  assert.equal(after.subpaths.length, 2);
  assert.deepEqual(after.subpaths[0], { closed: true, path: closed.path }, "the closed outline is kept as it was");
  assert.deepEqual(await shownSubpaths(), after.subpaths, "the page draws every subpath");
  assert.deepEqual(await shownPath(), after.path);
  assert.ok(after.path.length < closed.path.length, "no straight line back into the outline");
  assert.match(await page.locator("#summary").textContent(), /^2 subpaths; the last: /);
  await page.screenshot({ path: join(artefacts, "page-two-subpaths.png") });

  const [jsonDownload] = await Promise.all([page.waitForEvent("download"), page.click("#exportJson")]);
  assert.deepEqual(JSON.parse(readFileSync(await jsonDownload.path(), "utf8")).subpaths, after.subpaths);
  const [svgDownload] = await Promise.all([page.waitForEvent("download"), page.click("#exportSvg")]);
  assert.equal(readFileSync(await svgDownload.path(), "utf8").match(/<path /g).length, 2);

  await page.click("#undo");
  await waitForStrokes(sampleStrokes.length);
  assert.deepEqual(await shownSubpaths(), [{ closed: true, path: closed.path }]);
  await dragStroke(sampleStrokes[0]);
  await waitForStrokes(sampleStrokes.length + 1);
});

test("a stroke far from the path's end asks first; a failed stroke shows over the picture", async () => {
  const before = await state();
  const far = sampleStrokes[5];
  await dragStroke(far);
  await answer(/^This stroke starts \d+ px from the path's end, farther than the 8 px the pen can continue a path from\.$/,
               "cancel");
  assert.deepEqual((await state()).strokes.length, before.strokes.length, "cancelled: nothing traced");
  assert.match(await page.locator("#result").textContent(), /cancelled/);

  await dragStroke(far);
  await answer(/farther than the 8 px/, "new");
  await waitForStrokes(before.strokes.length + 1);
  const started = await state();
  assert.equal(started.subpaths.length, before.subpaths.length + 1);
  assert.equal(started.strokes.at(-1).code, 0);

  // Inside the flat object, far from its outline: the pen finds no edge.
  await dragStroke([320, 250, 340, 250]);
  await answer(/farther than the 8 px/, "new");
  await waitForStrokes(before.strokes.length + 2);
  await page.locator("#error.shown").waitFor();
  const words = await page.locator("#errorText").textContent();
  assert.match(words, /^Stroke \d+: no edge found near the stroke \(code 4\)\. The path is kept as it was\.$/);
  assert.match(await page.locator("#result.fail").textContent(), /\(code 4\)/);
  assert.deepEqual((await state()).subpaths, started.subpaths);
  await page.screenshot({ path: join(artefacts, "page-failed-stroke.png") });
  await page.click("#errorClose");
});

test("an image opened by the picker or dropped on the page starts a new document, after asking", async () => {
  const png = readFileSync(join(here, "../../samples/sample.png"));
  const kept = await strokeCount();
  await page.setInputFiles("#file", { name: "picked.png", mimeType: "image/png", buffer: png });
  await answer(/^Open picked\.png\? The \d+ strokes on this picture will be dropped/, "cancel");
  assert.equal(await strokeCount(), kept, "cancelled: the document is kept");
  await page.setInputFiles("#file", { name: "picked.png", mimeType: "image/png", buffer: png });
  await answer(/Open picked\.png\?/, "open");
  await page.locator("#canvas[data-image='picked.png']").waitFor({ state: "attached" });
  assert.equal(await strokeCount(), 0);
  assert.deepEqual(await shownPath(), []);
  await dragStroke(sampleStrokes[0]);
  await waitForStrokes(1);

  const dropped = await page.evaluateHandle((b64) => {
    const data = new DataTransfer();
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    data.items.add(new File([bytes], "dropped.png", { type: "image/png" }));
    return data;
  }, png.toString("base64"));
  await page.dispatchEvent("#stage", "drop", { dataTransfer: dropped });
  await answer(/Open dropped\.png\? The 1 stroke on this picture/, "open");
  await page.locator("#canvas[data-image='dropped.png']").waitFor({ state: "attached" });
  assert.equal(await strokeCount(), 0);
  assert.equal((await state()).image, "dropped.png");
});

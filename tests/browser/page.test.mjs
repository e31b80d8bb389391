// The morvend serve page in headless Chromium: strokes dragged with the mouse
// along the sample's outline, the path the page shows, undo, export, and an
// error in words. Leaves a screenshot in MORVEND_ARTEFACTS.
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
  assert.match(await page.locator("#result").textContent(), /^Stroke 3: 0 success\b.* · \d+\.\d ms/);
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
  assert.match(await page.locator("#errorText").textContent(), /cornerScale must lie from 1 to 1000/);
  assert.equal(await page.inputValue("[data-setting=cornerScale]"), "6");
  await page.click("#errorClose");
});

test("an image opened by the picker or dropped on the page starts a new document", async () => {
  const png = readFileSync(join(here, "../../samples/sample.png"));
  await page.setInputFiles("#file", { name: "picked.png", mimeType: "image/png", buffer: png });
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
  await page.locator("#canvas[data-image='dropped.png']").waitFor({ state: "attached" });
  assert.equal(await strokeCount(), 0);
  assert.equal((await state()).image, "dropped.png");
});

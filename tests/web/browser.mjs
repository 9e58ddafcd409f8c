// The browser's side of the web checks: a static server for build-web/ on 127.0.0.1 and
// Debian's Chromium, headless, driven by puppeteer-core.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

// Serves `folder` on a free port of 127.0.0.1; resolves to { server, origin }.
export function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const file = path.join(root, decodeURIComponent(url.pathname === "/" ? "/index.html" : url.pathname));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

export const chromiumPath = process.env.ZEPHLUME_CHROMIUM || "/usr/bin/chromium";

// Headless Chromium on a fresh profile, drawing WebGL with SwiftShader; nothing reaches out.
export async function launch(puppeteer) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zephlume-chromium-"));
  const args = [
    "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-gpu",
    "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", `--user-data-dir=${profile}`, "--autoplay-policy=user-gesture-required",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: false, args, protocolTimeout: 120000 });
  browser.profile = profile;
  return browser;
}

export async function close(browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 5 });
}

// Opens `url` in a new page; collects its console lines in page.lines.
export async function open(browser, url, viewport) {
  const page = await browser.newPage();
  page.lines = [];
  page.on("console", (m) => page.lines.push(m.text()));
  page.on("pageerror", (e) => page.lines.push(`page error: ${(e && (e.stack || e.message)) || e}`));
  page.on("response", (r) => {
    if (r.status() >= 400) page.lines.push(`http ${r.status()} ${r.url()}`);
  });
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: "load" });
  return page;
}

// Waits until the game's main() has been called (the page's files are in and the save
// folder is read), at most `ms`.
export async function started(page, ms) {
  await page.waitForFunction(() => typeof Module === "object" && Module.calledRun === true, { timeout: ms });
}

// Maps a point of the game's 1280 x 720 reference screen to the page: the game fills the
// window and letterboxes itself the way the desktop does.
export async function toPage(page, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const s = Math.min(box.width / 1280, box.height / 720);
  return { x: box.left + (box.width - 1280 * s) / 2 + x * s, y: box.top + (box.height - 720 * s) / 2 + y * s };
}

// The run report: the console line that is a JSON object with a scene; waits up to `ms`.
export async function report(page, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    for (const line of page.lines) {
      if (!line.startsWith("{")) continue;
      try {
        const r = JSON.parse(line);
        if (r.scene !== undefined) return r;
      } catch {}
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no report within ${ms / 1000} s; the console said:\n${page.lines.join("\n")}`);
}

// Frame time of the browser build in headless Chromium (SwiftShader: WebGL drawn by the CPU),
// per level, each played by its replay for a few seconds at 1280 x 720: the time from frame
// to frame, and the time the game's own frame takes in the page (the animation-frame call:
// input, update, physics and the drawing calls; SwiftShader draws them afterwards, apart).
// Usage (after scripts/web and the browser check, which installs puppeteer-core):
//   ZEPHLUME_NODE_MODULES=~/.cache/zephlume-web/npm-<key>/node_modules node bench/web_frame_time.mjs build-web [level1 level7 ...]
import { createRequire } from "node:module";
import path from "node:path";
import { close, launch, report, serve } from "../tests/web/browser.mjs";

const puppeteer = createRequire(path.join(process.env.ZEPHLUME_NODE_MODULES || "node_modules", "/"))("puppeteer-core");
const folder = path.resolve(process.argv[2] || "build-web");
const levels = process.argv.slice(3).length ? process.argv.slice(3) : Array.from({ length: 18 }, (_, i) => `level${i + 1}`);
const seconds = Number(process.env.SECONDS_EACH || 12);
const viewport = { width: Number(process.env.WIDTH || 1280), height: Number(process.env.HEIGHT || 720) };

const { server, origin } = await serve(folder);
const browser = await launch(puppeteer);
console.log(`level\tframes\tseconds\tms frame to frame\tgame frame ms (median, 95th percentile)\t(${viewport.width} x ${viewport.height})`);
try {
  for (const level of levels) {
    const page = await browser.newPage();
    page.lines = [];
    page.on("console", (m) => page.lines.push(m.text()));
    await page.evaluateOnNewDocument(() => {
      const raf = window.requestAnimationFrame.bind(window);
      window.zephlumeTicks = [];
      window.requestAnimationFrame = (callback) =>
        raf((t) => {
          const start = performance.now();
          callback(t);
          window.zephlumeTicks.push(performance.now() - start);
        });
    });
    await page.setViewport(viewport);
    await page.goto(`${origin}/index.html?scene=${level}&replay=assets/replays/${level}.txt&prefs=:memory:&seconds=${seconds}&report`);
    const r = await report(page, 120000);
    // The first second is start-up (the level's load and its first textures).
    const ticks = (await page.evaluate(() => window.zephlumeTicks)).slice(60).sort((a, b) => a - b);
    const at = (q) => ticks[Math.min(ticks.length - 1, Math.floor(q * ticks.length))].toFixed(1);
    console.log(`${level}\t${r.frames}\t${r.real_time.toFixed(1)}\t${((1000 * r.real_time) / r.frames).toFixed(1)}\t${at(0.5)}\t${at(0.95)}`);
    await page.close();
  }
} finally {
  await close(browser);
  server.close();
}

// The browser check: the page that scripts/web built, served on 127.0.0.1, in headless
// Chromium. Level 1's replay plays to a win; a second load in the same profile finds level
// 2 still open; a second tab waits while the first is open; on a phone-sized portrait
// screen, fingers tap and swipe through the front door into level 1. Screenshots go to
// build-web/shots/.
// Usage: ZEPHLUME_NODE_MODULES=<folder with puppeteer-core> node check.mjs <build-web folder>
// (tests/web/browser_check.sh does it all).
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { close, launch, open, report, serve, started, toPage } from "./browser.mjs";

// puppeteer-core lives in the cache folder that browser_check.sh installs it into.
const puppeteer = createRequire(path.join(process.env.ZEPHLUME_NODE_MODULES || "node_modules", "/"))("puppeteer-core");
const folder = path.resolve(process.argv[2] || "build-web");
const shots = path.join(folder, "shots");
fs.mkdirSync(shots, { recursive: true });
const desktop = { width: 1280, height: 720 };
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const failures = [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function expect(ok, what, page) {
  if (ok) return;
  failures.push(what);
  if (page) console.error(`--- the console of the page (${what}):\n${page.lines.join("\n")}`);
}

const levelPassed = (r) => r.prefs && r.prefs.levelPassed;

async function levelOneWon(browser, origin) {
  const page = await open(browser, `${origin}/index.html?scene=level1&replay=assets/replays/level1.txt&seconds=12&report`, desktop);
  await started(page, 60000);
  await sleep(5000);
  await page.screenshot({ path: path.join(shots, "level1-1280x720.png") });
  const r = await report(page, 90000);
  expect(r.scene === "level1" && levelPassed(r) === 2, `level 1's replay: levelPassed ${levelPassed(r)} in ${r.scene}, expected 2 (won)`, page);
  console.log(`level 1: won, ${r.frames} frames in ${r.real_time.toFixed(1)} s`);
  await page.close();
}

async function progressKept(browser, origin) {
  const page = await open(browser, `${origin}/index.html?scene=LevelMenu&seconds=3&report`, desktop);
  const r = await report(page, 90000);
  expect(levelPassed(r) === 2, `after a reload: levelPassed ${levelPassed(r)}, expected 2 (kept)`, page);
  console.log(`reload: levelPassed ${levelPassed(r)}`);
  return page;  // left open for the second tab
}

async function secondTabWaits(browser, origin, first) {
  const second = await open(browser, `${origin}/index.html?scene=LevelMenu&seconds=2&report`, desktop);
  await sleep(2000);
  const waiting = await second.evaluate(() => !document.getElementById("notice").hidden && !Module.calledRun);
  expect(waiting, "a second tab started while the first was open", second);
  await second.screenshot({ path: path.join(shots, "second-tab-1280x720.png") });
  await first.close();
  const r = await report(second, 90000);
  const hidden = await second.evaluate(() => document.getElementById("notice").hidden);
  expect(hidden && levelPassed(r) === 2, `the second tab, once the first closed: levelPassed ${levelPassed(r)}`, second);
  console.log("second tab: waited for the first, then started");
  await second.close();
}

// The browser takes the WebGL context away and gives it back: the game draws again.
async function lostContextComesBack(browser, origin) {
  const page = await open(browser, `${origin}/index.html?scene=LevelMenu&prefs=:memory:&seconds=9&report`, desktop);
  await started(page, 60000);
  await sleep(2500);
  const before = await page.screenshot();
  const lost = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
    const ext = gl && gl.getExtension("WEBGL_lose_context");
    if (!ext) return false;
    ext.loseContext();
    setTimeout(() => ext.restoreContext(), 800);
    return true;
  });
  expect(lost, "the page's WebGL context could not be taken away", page);
  await sleep(2500);
  const after = await page.screenshot({ path: path.join(shots, "after-lost-context-1280x720.png") });
  await report(page, 90000);
  // A blank canvas packs into a few kilobytes; the level select into far more.
  expect(after.length > before.length / 2, `after the lost context: a ${after.length}-byte shot, ${before.length} before`, page);
  expect(page.lines.some((l) => l.includes("drawing anew")), "the restored context was not drawn on anew", page);
  console.log("lost WebGL context: drawn again");
  await page.close();
}

const audioState = (page) => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"));

async function tap(page, x, y) {
  const p = await toPage(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}

async function swipe(page, fromX, toX, y) {
  const steps = 5;
  let p = await toPage(page, fromX, y);
  await page.touchscreen.touchStart(p.x, p.y);
  for (let i = 1; i <= steps; i++) {
    await sleep(40);
    p = await toPage(page, fromX + ((toX - fromX) * i) / steps, y);
    await page.touchscreen.touchMove(p.x, p.y);
  }
  await page.touchscreen.touchEnd();
}

// Points on the 1280 x 720 reference screen.
async function frontDoorByTouch(browser, origin) {
  const page = await open(browser, `${origin}/index.html?prefs=:memory:&seconds=22&report`, phone);
  await started(page, 60000);
  await sleep(1500);
  await page.screenshot({ path: path.join(shots, "home-390x844.png") });
  const silent = await audioState(page);
  await tap(page, 640, 355);  // the publisher's home: Start
  await sleep(300);
  const sounding = await audioState(page);
  // Browsers hold a page's audio until its first touch (headless Chromium may not); SDL
  // resumes it on that touch.
  expect(sounding === "running", `audio after the first touch: ${sounding} (before: ${silent})`, page);
  await sleep(4500);
  await tap(page, 640, 548);  // the pause panel over the splash: Enter the Game
  await sleep(1500);
  await page.screenshot({ path: path.join(shots, "main-menu-390x844.png") });
  await tap(page, 640, 400);  // the main menu: Start
  await sleep(2500);
  await swipe(page, 1000, 650, 420);  // level select: to the second page ...
  await sleep(1200);
  await swipe(page, 300, 900, 420);  // ... and back
  await sleep(1200);
  await page.screenshot({ path: path.join(shots, "level-select-390x844.png") });
  await tap(page, 280, 246);  // level 1
  const r = await report(page, 90000);
  const pages = page.lines.filter((l) => l.includes("level select: page"));
  expect(r.scene === "level1", `the front door by touch ends in ${r.scene}, expected level1`, page);
  expect(pages.some((l) => l.includes("page 2 of")) && pages.some((l) => l.includes("page 1 of")),
         `level select's pages by swipes: ${JSON.stringify(pages)}`, page);
  await page.screenshot({ path: path.join(shots, "level1-390x844.png") });
  console.log(`front door by touch: ${r.scene}`);
  await page.close();
}

const { server, origin } = await serve(folder);
const browser = await launch(puppeteer);
try {
  await levelOneWon(browser, origin);
  const kept = await progressKept(browser, origin);
  await secondTabWaits(browser, origin, kept);
  await lostContextComesBack(browser, origin);
  await frontDoorByTouch(browser, origin);
} catch (e) {
  failures.push(String(e && e.stack ? e.stack : e));
} finally {
  await close(browser);
  server.close();
}
if (failures.length) {
  console.error(`browser check: ${failures.length} failed:\n- ${failures.join("\n- ")}`);
  process.exit(1);
}
console.log(`browser check: passed; screenshots in ${shots}`);

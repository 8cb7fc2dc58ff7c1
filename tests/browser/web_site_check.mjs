// Opens a site written by `kinledger --web` in headless Chromium and checks
// it as a visitor would meet it: every page reached from the home page
// loads with no console error and no broken link or anchor, every link is
// relative, the search box lists a person typed by name (and by sound), and
// a person's page is never wider than the window at 360 and 1280 pixels.
//
//   node web_site_check.mjs SITE_DIR [SCREENSHOT_DIR]
//
// Chromium is the one on PATH (chromium, chromium-browser or
// chromium-headless-shell) unless KL_CHROMIUM names another.
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL, fileURLToPath } from "node:url";

const site = path.resolve(process.argv[2] || ".");
const shots = path.resolve(process.argv[3] || os.tmpdir());
const problems = [];
const fail = (what) => problems.push(what);

function findChromium() {
  if (process.env.KL_CHROMIUM) return process.env.KL_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "chromium-headless-shell"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH; set KL_CHROMIUM");
}

// The width of a PNG, from its header.
const pngWidth = (file) => fs.readFileSync(file).readUInt32BE(16);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kinledger-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  // The sandbox cannot run as root; everyone else keeps it.
  chromiumSandbox: process.getuid?.() !== 0,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => { if (m.type() === "error") fail(`console error on ${page.url()}: ${m.text()}`); });
  page.on("pageerror", (e) => fail(`script error on ${page.url()}: ${e.message}`));
  page.on("requestfailed", (r) => fail(`failed to load ${r.url()}`));

  // Every page reached from the home page, each once.
  const home = pathToFileURL(path.join(site, "index.html")).href;
  const queue = [home];
  const seen = new Set(queue);
  const anchors = [];   // [url with #, the page that links it]
  while (queue.length) {
    const url = queue.shift();
    await page.goto(url);
    const links = await page.evaluate(() =>
      [...document.querySelectorAll("a, link[href], script[src]")].map((a) => a.getAttribute("href") ?? a.getAttribute("src")));
    for (const href of links) {
      if (href === null || href.startsWith("data:")) continue;
      if (/^[a-z][a-z0-9+.-]*:/i.test(href) || href.startsWith("/")) { fail(`${url}: link not relative: ${href}`); continue; }
      const target = new URL(href, url);
      const file = fileURLToPath(target.href.split("#")[0]);
      if (!fs.existsSync(file)) { fail(`${url}: broken link ${href}`); continue; }
      if (target.hash) anchors.push([target.href, url]);
      const bare = target.href.split("#")[0];
      if (bare.endsWith(".html") && !seen.has(bare)) { seen.add(bare); queue.push(bare); }
    }
  }
  for (const [url, from] of anchors) {
    await page.goto(url);
    const id = decodeURIComponent(new URL(url).hash.slice(1));
    if (!(await page.evaluate((i) => document.getElementById(i) !== null, id))) fail(`${from}: no anchor for ${url}`);
  }
  const pages = fs.readdirSync(site).filter((f) => f.endsWith(".html"));
  if (seen.size !== pages.length) fail(`reached ${seen.size} pages of ${pages.length}`);

  // The search box: typed names, each expected to list a page.
  const searches = JSON.parse(process.env.KL_SEARCHES || "[]");
  for (const [typed, expected] of searches) {
    await page.goto(home);
    await page.fill("#q", "");
    await page.type("#q", typed);
    const listed = await page.evaluate(() => [...document.querySelectorAll("#results a")].map((a) => a.getAttribute("href")));
    if (!listed.includes(expected)) fail(`searching "${typed}" did not list ${expected}: ${listed.join(" ")}`);
  }
  if (searches.length) {
    const [typed, expected] = searches[0];
    await page.goto(home);
    await page.type("#q", typed);
    const result = page.locator(`#results a[href="${expected}"]`);
    if (await result.count()) {
      await result.first().click();
      await page.waitForLoadState();
      if (!page.url().endsWith("/" + expected)) fail(`the search result did not open ${expected}`);
    }
  }

  // Nothing wider than the window, on a phone and on a desktop; the print
  // stylesheet hides the navigation.
  const person = process.env.KL_LAYOUT_PAGE || "i1.html";
  for (const width of [360, 1280]) {
    await page.setViewportSize({ width, height: 800 });
    await page.goto(pathToFileURL(path.join(site, person)).href);
    const wide = await page.evaluate(() => {
      const w = document.documentElement.clientWidth;
      const out = [];
      if (document.documentElement.scrollWidth > w) out.push(`page ${document.documentElement.scrollWidth}px`);
      for (const e of document.querySelectorAll("body *")) {
        const r = e.getBoundingClientRect();
        if (r.width > 0 && (r.right > w + 0.5 || r.left < -0.5)) out.push(`${e.tagName} ${Math.round(r.left)}..${Math.round(r.right)}`);
      }
      return out;
    });
    if (wide.length) fail(`${person} at ${width}px is wider than the window: ${wide.slice(0, 5).join(", ")}`);
    const shot = path.join(shots, `${path.basename(person, ".html")}-${width}.png`);
    await page.screenshot({ path: shot, fullPage: true });
    if (pngWidth(shot) !== width) fail(`${person} at ${width}px: the screenshot is ${pngWidth(shot)}px wide`);
  }
  await page.emulateMedia({ media: "print" });
  if (await page.evaluate(() => getComputedStyle(document.querySelector("header nav")).display !== "none"))
    fail("the print stylesheet shows the navigation");
  console.log(`checked ${seen.size} pages, ${anchors.length} anchors, ${searches.length} searches`);
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (problems.length) {
  for (const p of [...new Set(problems)]) console.error(p);
  process.exit(1);
}

// The site's fixed files: its one stylesheet (screen, phone and print) and
// the search script, which reads the index in people.js and so works from
// the file system, where a page may not fetch other files.
#pragma once

#include <string_view>

namespace kl::web {

// The chart drawing carries class names but no colours, so its look depends on these rules:
// without them SVG would fill the boxes black. The width limit with automatic height lets a wide
// chart shrink to the page in proportion. Order matters: the phone and print blocks override rules
// of equal weight only because they come later. The selector for empty boxes weighs more than the
// print rule for boxes, so those stay unfilled and dashed on paper. Notes keep their line breaks
// through "pre-line".
inline constexpr std::string_view kStyleSheet = R"css(/* Family web site */
*, *::before, *::after { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0 auto; padding: 0 1rem 2rem; max-width: 60rem;
  font: 1rem/1.5 "DejaVu Sans", Verdana, sans-serif; color: #1d1d1d; background: #fdfcf8;
  overflow-wrap: anywhere;
}
a { color: #1a4f8b; }
a:visited { color: #5b3a87; }
header { border-bottom: 2px solid #8a6d3b; margin-bottom: 1rem; padding: .5rem 0; }
header nav a { margin-right: 1rem; }
h1 { font-size: 1.6rem; margin: .5rem 0; }
h2 { font-size: 1.25rem; border-bottom: 1px solid #d8cfbf; margin-top: 1.5rem; }
h3 { font-size: 1.05rem; margin-bottom: .25rem; }
ul, ol { padding-left: 1.5rem; }
dl { display: grid; grid-template-columns: minmax(6rem, max-content) 1fr; gap: .2rem 1rem; margin: 0; }
dt { font-weight: bold; }
dd { margin: 0; }
.years, .count, .rin { color: #5e5e5e; white-space: nowrap; }
.surnames { columns: 14rem; list-style: none; padding: 0; }
.surnames li { break-inside: avoid; }
.marriage { border-left: 3px solid #d8cfbf; padding-left: .75rem; margin: 1rem 0; }
.notes { white-space: pre-line; }
.private { font-style: italic; }
form label { display: block; font-weight: bold; }
input[type=search] { width: 100%; max-width: 24rem; font-size: 1rem; padding: .4rem; }
#results li { margin: .2rem 0; }
.chart { max-width: 100%; height: auto; display: block; margin: .5rem 0; }
.chart rect { fill: #fffdf5; stroke: #8a6d3b; stroke-width: 1; }
.chart .empty rect { fill: none; stroke: #c9c0ae; stroke-dasharray: 3 2; }
.chart a:hover rect, .chart a:focus rect { fill: #f3ead3; }
.chart polyline { fill: none; stroke: #8a6d3b; stroke-width: 1; }
.chart text { font: 10px "DejaVu Sans", Verdana, sans-serif; fill: #1d1d1d; }
.chart text.small { font-size: 8px; fill: #444; }
footer { margin-top: 2rem; border-top: 1px solid #d8cfbf; color: #5e5e5e; font-size: .85rem; }
@media (max-width: 30rem) {
  body { padding: 0 .6rem 1.5rem; }
  dl { grid-template-columns: 1fr; }
  dd { margin-bottom: .4rem; }
  h1 { font-size: 1.35rem; }
}
@media print {
  body { max-width: none; padding: 0; background: #fff; color: #000; font-size: 11pt; }
  header nav, .search, footer { display: none; }
  a, a:visited { color: #000; text-decoration: none; }
  h2 { break-after: avoid; }
  .marriage, .chart { break-inside: avoid; }
  .chart rect { fill: #fff; stroke: #000; }
  .chart polyline { stroke: #000; }
}
)css";

// The "js" delimiter is needed, since the text holds a bracket followed by a quote. An entry of
// the index is page number, name, text shown after the name, and surname code; the index and the
// search box must be there before this runs. Names are folded once, each word after a blank, so
// "an" finds "Anna" but not "Joan". In soundex a vowel resets the previous digit while "h" and "w"
// do not: "Ashcraft" gives A261. Exact matches come before sound-alikes, and textContent keeps a
// name from being read as markup.
inline constexpr std::string_view kSearchScript = R"js(// Finds people by name in the index of people.js: every word typed must
// begin a word of the name, or sound like the surname (American Soundex).
"use strict";
(function () {
  var people = window.KL_PEOPLE || [];
  var box = document.getElementById("q");
  var list = document.getElementById("results");
  var form = document.getElementById("search");
  if (!box || !list) return;

  function fold(text) {
    return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").replace(/\u00df/g, "ss").toLowerCase();
  }
  var codes = { b: 1, f: 1, p: 1, v: 1, c: 2, g: 2, j: 2, k: 2, q: 2, s: 2, x: 2, z: 2,
                d: 3, t: 3, l: 4, m: 5, n: 5, r: 6, h: "h", w: "h" };
  function soundex(word) {
    var letters = fold(word).replace(/[^a-z]/g, "");
    if (!letters) return "";
    var code = letters[0].toUpperCase();
    var previous = codes[letters[0]] || 0;
    for (var i = 1; i < letters.length && code.length < 4; i++) {
      var digit = codes[letters[i]] || 0;
      if (digit === "h") continue;
      if (digit !== 0 && digit !== previous) code += digit;
      previous = digit;
    }
    return (code + "000").slice(0, 4);
  }
  var folded = people.map(function (p) { return " " + fold(p[1]).replace(/[^a-z0-9]+/g, " "); });

  function show() {
    var words = fold(box.value).split(/[^a-z0-9]+/).filter(Boolean);
    list.textContent = "";
    if (!words.length) return;
    var exact = [], alike = [];
    people.forEach(function (p, i) {
      var all = true, sound = false;
      words.forEach(function (w) {
        if (folded[i].indexOf(" " + w) >= 0) return;
        if (w.length > 1 && p[3] && soundex(w) === p[3]) { sound = true; return; }
        all = false;
      });
      if (all) (sound ? alike : exact).push(p);
    });
    var found = exact.concat(alike);
    found.slice(0, 100).forEach(function (p) {
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.href = "i" + p[0] + ".html";
      link.textContent = p[1];
      item.appendChild(link);
      if (p[2]) item.appendChild(document.createTextNode(" " + p[2]));
      if (alike.indexOf(p) >= 0) item.appendChild(document.createTextNode(" (sounds like)"));
      list.appendChild(item);
    });
    var status = document.createElement("li");
    status.className = "count";
    status.textContent = found.length === 0 ? "Nobody found." :
        found.length > 100 ? "The first 100 of " + found.length + " found." : "";
    if (status.textContent) list.appendChild(status);
  }
  box.addEventListener("input", show);
  if (form) form.addEventListener("submit", function (e) { e.preventDefault(); show(); });
  show();
})();
)js";

}  // namespace kl::web

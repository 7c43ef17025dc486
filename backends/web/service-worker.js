// Keeps the page's files, so that after one visit it loads and runs without a network. The
// files come from the cache first; the cache's name changes with the files (the build writes
// it), and a new worker replaces the old cache as soon as it is installed.
"use strict";
const CACHE = "vdp-@CACHE_VERSION@";
const FILES = ["vdp.html", "vdp.js", "vdp.wasm", "vdp.webmanifest", "icons/vdp-192.png", "icons/vdp-512.png",
               "icons/vdp.svg", "vdp-solver.js", "vdp-solver.wasm"];

self.addEventListener("install", (event) => {
  // Past the browser's HTTP cache, so a new cache never keeps an old file.
  const requests = FILES.map((file) => new Request(file, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("vdp-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's query (bare, the settings) does not change its files.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});

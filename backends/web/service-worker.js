// Keeps the page's files, so that after one visit it loads and runs without a network. The
// files come from the cache first; the cache's name changes with the files (the build writes
// it and each file's hash), and a new worker replaces the old cache as soon as it is installed.
"use strict";
// Named after this copy's scope: copies of the page under other paths of the origin keep
// caches of their own, which this one never touches.
const PREFIX = "vdp " + new URL(self.registration.scope).pathname + " ";
const CACHE = PREFIX + "@CACHE_VERSION@";
// Each file with the SHA-256 of this version's bytes.
const FILES = @CACHE_FILES@;

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The file as this version has it: from the browser's HTTP cache, which holds what the page has
// just loaded, and past it from the network only where that is missing or of another version.
async function fetchFile(file, hash) {
  for (const cache of ["force-cache", "reload"]) {
    const response = await fetch(new Request(file, { cache }));
    if (response.ok && await sha256(await response.clone().arrayBuffer()) === hash) return response;
  }
  throw new Error(file + ": the server has another version of it than this worker");
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(Object.entries(FILES).map(async ([file, hash]) => cache.put(file, await fetchFile(file, hash))));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's query (bare, the settings) does not change its files.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});

// Offline once loaded: the page's few files from the network when it answers,
// else as last fetched.
'use strict';
const CACHE = 'pdf417-preview';
const FILES = ['./', 'index.html', 'preview.css', 'preview.js', 'pdf417-preview.js', 'pdf417-preview.wasm'];

self.addEventListener('install', (e) => {
    e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
    if (e.request.method !== 'GET' || new URL(e.request.url).origin !== location.origin) return;
    e.respondWith(fetch(e.request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            caches.open(CACHE).then((c) => c.put(e.request, copy));
        }
        return response;
    }).catch(() => caches.match(e.request)));
});

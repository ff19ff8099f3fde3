// The images at their true pixels, and the zoom, which counts whole screen
// pixels per image pixel whatever the page's own zoom.
import { $ } from './dom.js';

const WHITE = 0xffffffff, BLACK = 0xff000000;

// The plug-in's packed rows, a set bit background.
export function drawSymbol(canvas, image) {
    const { width: w, height: h, bits } = image;
    const rowBytes = (w + 7) >> 3;
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    const pixels = ctx.createImageData(w, h);
    const out = new Uint32Array(pixels.data.buffer);
    for (let y = 0; y < h; ++y) {
        const row = y * rowBytes;
        const line = y * w;
        for (let x = 0; x < w; ++x)
            out[line + x] = (bits[row + (x >> 3)] & (0x80 >> (x & 7))) ? WHITE : BLACK;
    }
    ctx.putImageData(pixels, 0, 0);
    applyZoom();
}

// Eight-bit grey, rows without padding.
export function drawPrint(canvas, print) {
    canvas.width = print.width;
    canvas.height = print.height;
    const ctx = canvas.getContext('2d');
    const pixels = ctx.createImageData(print.width, print.height);
    const out = new Uint32Array(pixels.data.buffer);
    for (let i = 0; i < print.pixels.length; ++i) {
        const v = print.pixels[i];
        out[i] = 0xff000000 | (v << 16) | (v << 8) | v;
    }
    ctx.putImageData(pixels, 0, 0);
}

export function applyZoom() {
    const z = Number($('zoom').value);
    const ratio = window.devicePixelRatio || 1;
    const size = (el, w, h) => {
        el.style.width = (w * z / ratio) + 'px';
        el.style.height = (h * z / ratio) + 'px';
    };
    for (const id of ['symbol', 'print']) size($(id), $(id).width, $(id).height);
    const map = $('grade-map');
    if (map.naturalWidth) size(map, map.naturalWidth, map.naturalHeight);
}

export function stepZoom(delta) {
    const select = $('zoom');
    select.selectedIndex = Math.min(select.options.length - 1, Math.max(0, select.selectedIndex + delta));
    applyZoom();
}

// The buttons, + and − on the focused images, and a move to a screen of
// another density.
export function wireZoom() {
    $('zoom').addEventListener('change', applyZoom);
    $('zoom-in').addEventListener('click', () => stepZoom(1));
    $('zoom-out').addEventListener('click', () => stepZoom(-1));
    for (const id of ['canvas-frame', 'print-frame', 'map-frame'])
        $(id).addEventListener('keydown', (e) => {
            if (e.key === '+' || e.key === '=') { stepZoom(1); e.preventDefault(); }
            if (e.key === '-') { stepZoom(-1); e.preventDefault(); }
        });
    $('grade-map').addEventListener('load', applyZoom);
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', applyZoom);
}

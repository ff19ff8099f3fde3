// The images at their true pixels, and the zoom, which counts whole screen
// pixels per image pixel whatever the page's own zoom.
import { $ } from './dom.js';

// RGBA pixels the worker made (pixels.js), at their true size.
export function drawPixels(canvas, width, height, rgba) {
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
}

export function applyZoom() {
    const z = Number($('zoom').value);
    const ratio = window.devicePixelRatio || 1;
    const size = (el, w, h) => {
        el.style.width = (w * z / ratio) + 'px';
        el.style.height = (h * z / ratio) + 'px';
    };
    for (const id of ['symbol', 'print', 'grade-map']) size($(id), $(id).width, $(id).height);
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
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', applyZoom);
}

// The module's images as a canvas's RGBA pixels, made in the worker so that
// the page only puts them on a canvas.
const WHITE = 0xffffffff, BLACK = 0xff000000;

// Each byte's eight pixels, most significant bit first; a set bit is background.
const BYTE_PIXELS = Uint32Array.from({ length: 256 * 8 }, (_, i) => ((i >> 3) & (0x80 >> (i & 7))) ? WHITE : BLACK);

// The plug-in's packed rows.
export function symbolPixels(image) {
    const { width: w, height: h, bits } = image;
    const rowBytes = (w + 7) >> 3;
    const whole = w >> 3;
    const rgba = new Uint8ClampedArray(w * h * 4);
    const out = new Uint32Array(rgba.buffer);
    for (let y = 0; y < h; ++y) {
        const row = y * rowBytes;
        let p = y * w;
        for (let i = 0; i < whole; ++i, p += 8) {
            const at = bits[row + i] << 3;
            out[p] = BYTE_PIXELS[at];
            out[p + 1] = BYTE_PIXELS[at + 1];
            out[p + 2] = BYTE_PIXELS[at + 2];
            out[p + 3] = BYTE_PIXELS[at + 3];
            out[p + 4] = BYTE_PIXELS[at + 4];
            out[p + 5] = BYTE_PIXELS[at + 5];
            out[p + 6] = BYTE_PIXELS[at + 6];
            out[p + 7] = BYTE_PIXELS[at + 7];
        }
        const at = whole < rowBytes ? bits[row + whole] << 3 : 0;
        for (let k = 0; k < (w & 7); ++k) out[p + k] = BYTE_PIXELS[at + k];
    }
    return rgba;
}

// Eight-bit grey, rows without padding.
export function printPixels(print) {
    const grey = print.pixels;
    const rgba = new Uint8ClampedArray(grey.length * 4);
    const out = new Uint32Array(rgba.buffer);
    for (let i = 0; i < grey.length; ++i) out[i] = BLACK | (grey[i] * 0x010101);
    return rgba;
}

// Three bytes a pixel, red, green and blue, rows without padding.
export function mapPixels(map) {
    const rgb = map.rgb;
    const rgba = new Uint8ClampedArray(map.width * map.height * 4);
    for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
        rgba[o] = rgb[i];
        rgba[o + 1] = rgb[i + 1];
        rgba[o + 2] = rgb[i + 2];
        rgba[o + 3] = 255;
    }
    return rgba;
}

// The form: its settings as pdf417-encode's own flags, the message as bytes,
// the printer as pdf417-grade's print flags, and the command lines that tell
// the tools the same.  The tools read their own numbers: text that is no
// number goes as typed, so that the tool's parser says what is wrong with it.
import { $ } from './dom.js';

const MM_PER_INCH = 25.4;
const LENGTH_FLAGS = [['module-width', '--module-width'], ['row-height', '--row-height'],
                      ['width', '--width'], ['height', '--height']];
const SHAVE_FLAGS = [['xshave', '--xshave'], ['yshave', '--yshave']];

// A field's text as a number, or null for empty; NaN for text that is not one.
function fieldNumber(id) {
    const text = $(id).value.trim();
    return text === '' ? null : Number(text);
}

function numberFlag(flags, flag, value, id) {
    if (value === null) return;
    flags.push(flag, Number.isNaN(value) ? $(id).value.trim() : String(value));
}

function shellQuote(s) { return /^[\w@%+=:,./-]+$/.test(s) ? s : "'" + s.replace(/'/g, "'\\''") + "'"; }

function commandLine(args) { return args.map(shellQuote).join(' '); }

export class Form {
    // defaults: the module's, so that the form shows what the tools send.
    constructor(defaults) {
        // Lengths are kept in inches as entered or converted once, so that a
        // change of units alone never changes what is sent.
        this.lengths = { 'module-width': defaults.moduleWidth, 'row-height': defaults.rowHeight, width: null, height: null };
        this.fileBytes = null;
        this.profile = null; // { text, printer }: the printer profile picked and the fields it filled
        $('resolution').value = String(defaults.resolution);
        $('gain-x').value = $('gain-y').value = String(defaults.printGain);
        $('blur').value = String(defaults.printBlur);
        $('ink').value = String(defaults.printInk);
        $('paper').value = String(defaults.printPaper);
        for (let level = 0; level <= 8; ++level) $('ecc').add(new Option(String(level), String(level)));
        $('ecc').value = String(defaults.ecc);
        this.showLengths();
        this.wire();
    }

    wire() {
        for (const id of Object.keys(this.lengths))
            $(id).addEventListener('input', () => { this.lengths[id] = this.readLength(id); });
        $('units').addEventListener('change', () => this.showLengths());
        for (const r of document.querySelectorAll('input[name=source]'))
            r.addEventListener('change', () => {
                const file = this.source() === 'file';
                $('file-row').hidden = !file;
                $('text').disabled = file;
            });
        $('gain-unit').addEventListener('change', () => {
            for (const span of document.querySelectorAll('[data-gain-unit]')) span.textContent = $('gain-unit').value;
        });
    }

    units() { return $('units').value; }

    source() { return document.querySelector('input[name=source]:checked').value; }

    readLength(id) {
        const v = fieldNumber(id);
        if (v === null || Number.isNaN(v)) return v;
        return this.units() === 'mm' ? v / MM_PER_INCH : v;
    }

    formatLength(inches) {
        if (inches === null) return '';
        const shown = this.units() === 'mm' ? inches * MM_PER_INCH : inches;
        return String(Number(shown.toPrecision(12)));
    }

    showLengths() {
        // Text that is no number stays as typed, for the tool to name.
        for (const id of Object.keys(this.lengths))
            if (!Number.isNaN(this.lengths[id])) $(id).value = this.formatLength(this.lengths[id]);
        for (const span of document.querySelectorAll('[data-length-unit]')) span.textContent = this.units();
    }

    // The raw records, and what goes beside them whatever the settings.
    recordFlags(flags) {
        for (const line of $('raw').value.split('\n'))
            if (line.trim() !== '') flags.push('--param', line.trim());
        if (this.source() === 'file' && $('strip-newline').checked) flags.push('--strip-newline');
        return flags;
    }

    flags() {
        // --params-only sends the raw records alone; the tool refuses settings beside it.
        if ($('params-only').checked) return this.recordFlags(['--params-only']);
        const flags = ['--scheme', $('scheme').value];
        numberFlag(flags, '--resolution', fieldNumber('resolution'), 'resolution');
        for (const [id, flag] of LENGTH_FLAGS) numberFlag(flags, flag, this.lengths[id], id);
        flags.push('--ecc', $('ecc').value);
        for (const [id, flag] of SHAVE_FLAGS) numberFlag(flags, flag, fieldNumber(id), id);
        if ($('reader-init').checked) flags.push('--reader-init');
        return this.recordFlags(flags);
    }

    message() {
        if (this.source() === 'file') return this.fileBytes || new Uint8Array(0);
        return new TextEncoder().encode($('text').value);
    }

    // limit: one byte past what the tool reads is enough for it to refuse the
    // file in its words.
    async readFile(limit) {
        const file = $('file').files[0];
        this.fileBytes = file ? new Uint8Array(await file.slice(0, limit).arrayBuffer()) : null;
    }

    // --print-gain's value: one axis's number as typed, each with an X when in
    // X; and --print-blur's, --print-ink's and --print-paper's.
    printer() {
        const inX = $('gain-unit').value === 'X';
        const axis = (id) => {
            const t = $(id).value.trim() || '0';
            return inX ? t + 'X' : t;
        };
        const x = axis('gain-x'), y = axis('gain-y');
        const or = (id, fallback) => $(id).value.trim() || fallback;
        return { gain: x === y ? x : x + ',' + y, blur: or('blur', '0'), ink: or('ink', '0.05'),
                 paper: or('paper', '0.85') };
    }

    // The settings of a printer profile the module has read, in dots; its
    // text is kept for the fit, which uses its spread while the Printer
    // fields still show what it put there.
    applyProfile(profile, text) {
        $('gain-unit').value = 'dots';
        for (const span of document.querySelectorAll('[data-gain-unit]')) span.textContent = 'dots';
        $('gain-x').value = profile.gainAlong;
        $('gain-y').value = profile.gainAcross;
        $('blur').value = profile.blur;
        $('ink').value = profile.ink;
        $('paper').value = profile.paper;
        this.profile = { text, printer: JSON.stringify(this.printer()) };
    }

    // What the fit takes of the form: the field, the printer (the profile
    // while the fields are its), and the shaves and reader initialisation
    // as flags; null, with why, where there is no field or raw records take
    // the settings' place.
    fitRequest() {
        const field = { width: this.lengths.width, height: this.lengths.height, resolution: fieldNumber('resolution') };
        if (!Object.values(field).every((v) => Number.isFinite(v) && v > 0))
            return { why: 'Give the field a width and a height (Field size) to find the best settings for this printer.' };
        if ($('params-only').checked || $('raw').value.trim() !== '')
            return { why: 'The best settings are found for the form\'s settings, not for raw records.' };
        const printer = this.printer();
        const profile = this.profile && this.profile.printer === JSON.stringify(printer) ? this.profile.text : '';
        const flags = [];
        for (const [id, flag] of SHAVE_FLAGS) numberFlag(flags, flag, fieldNumber(id), id);
        if ($('reader-init').checked) flags.push('--reader-init');
        return { field, printer, profile, flags };
    }

    // A ranked layout's settings in the form, in the general scheme its records are in.
    applyFit(candidate, resolution) {
        $('scheme').value = 'general';
        this.lengths['module-width'] = candidate.module_dots / resolution;
        this.lengths['row-height'] = candidate.row_dots / resolution;
        $('ecc').value = String(candidate.level);
        this.showLengths();
    }

    fitCommand({ field, printer, profile, flags }) {
        const p = profile ? ['--printer', 'printer.json']
                          : ['--print-gain', printer.gain, '--print-blur', printer.blur];
        return commandLine(['pdf417-encode', '--fit', '--width', String(field.width), '--height', String(field.height),
                            '--resolution', String(field.resolution), ...p, ...flags, '-o', 'best.png',
                            '--fit-json', 'fit.json', ...this.messageWords()]);
    }

    // limit: one byte past the module's bound is enough for it to refuse the file.
    async readProfile(limit) {
        const file = $('printer-file').files[0];
        if (!file) return null;
        return { name: file.name, text: await file.slice(0, limit).text() };
    }

    describeSize(w, h, ppi) {
        let s = `${w} × ${h} pixels`;
        if (Number.isFinite(ppi) && ppi > 0) {
            const f = (px) => this.units() === 'mm' ? (px / ppi * MM_PER_INCH).toFixed(2) + ' mm'
                                                     : (px / ppi).toFixed(3) + ' in';
            s += `, ${f(w)} × ${f(h)} at ${ppi} dpi`;
        }
        return s;
    }

    messageWords() {
        const file = $('file').files[0];
        return this.source() === 'file' ? ['-i', file ? file.name : 'FILE'] : ['--', $('text').value];
    }

    encodeCommand(flags) {
        return commandLine(['pdf417-encode', ...flags, '-o', 'symbol.png', ...this.messageWords()]);
    }

    // The PNG keeps its resolution in whole pixels per metre; the page grades
    // at the one given.
    gradeCommand(ppi) {
        const resolution = Number.isFinite(ppi) ? ['--resolution', String(ppi)] : [];
        const { gain, blur, ink, paper } = this.printer();
        return commandLine(['pdf417-grade', 'symbol.png', ...resolution, '--print-gain', gain, '--print-blur', blur,
                            '--print-ink', ink, '--print-paper', paper, '--map', 'map.png', '--margin',
                            '--margin-plot', 'margin.svg']);
    }
}

// "Best settings for this printer": the layouts pdf417-encode --fit ranks for
// the form's field and printer, best first, each with a button that puts its
// module width, row height and level in the form.
import { $ } from './dom.js';
import { FitKind } from './module.js';

const RANKED = 5; // the rows of the tool's own table

// A range of gain in X as the table shows it: "-0.20..+0.15", or "none".
export function rangeText(r) {
    const signed = (v) => (v < 0 ? '-' : '+') + Math.abs(v).toFixed(2);
    return r === null ? 'none' : `${signed(r[0])}..${signed(r[1])}`;
}

const dots = (n) => `${n} ${n === 1 ? 'dot' : 'dots'}`;

// A ranked layout's cells, in the table's order.
export function rowCells(c) {
    return [String(c.rank), dots(c.module_dots), dots(c.row_dots), String(c.level), `${c.columns} × ${c.rows}`,
            `${c.letter} (${c.held.toFixed(1)})`, rangeText(c.keeps_b.along), rangeText(c.keeps_b.across),
            rangeText(c.keeps_c.along), rangeText(c.keeps_c.across), `+${c.spare_codewords}`];
}

export class FitPanel {
    // onApply(candidate, resolution): a row's button was pressed.
    constructor(onApply) {
        this.onApply = onApply;
        this.fit = null; // the module's result shown, or null
    }

    // A newer edit: what is shown is not of its settings.
    outOfDate() {
        $('fit-area').classList.add('stale');
        $('fit-area').setAttribute('aria-busy', 'true');
    }

    state(text) {
        $('fit-area').classList.remove('stale');
        $('fit-area').removeAttribute('aria-busy');
        $('fit-state').textContent = text;
    }

    // No field to fit, or settings the fit does not take.
    none(why) {
        this.fit = null;
        $('fit-table').hidden = true;
        $('fit-command').hidden = true;
        this.state(why);
    }

    fitting() { $('fit-state').textContent = 'Finding the best settings…'; }

    // fit: the module's result; ms: how long its worker took; command: the same with pdf417-encode.
    show(fit, ms, command) {
        this.fit = fit;
        $('fit-command').textContent = command;
        $('fit-command').hidden = false;
        if (fit.kind !== FitKind.Fitted) {
            $('fit-table').hidden = true;
            this.state(fit.text);
            return;
        }
        const found = JSON.parse(fit.json);
        const ranked = found.candidates.filter((c) => c.fate === 'ranked').slice(0, RANKED);
        const body = $('fit-table').tBodies[0];
        body.replaceChildren(...ranked.map((c) => this.row(c, found.field.resolution)));
        $('fit-table').hidden = false;
        const graded = found.candidates.filter((c) => ['ranked', 'measured', 'dropped'].includes(c.fate)).length;
        const best = ranked[0];
        const failing = best.held < 1.5 ? ` The best grades ${best.letter} on this printer, below C.` : '';
        this.state(`The best ${ranked.length} of ${graded} layouts graded, found in ${ms.toFixed(0)} ms.${failing}`);
    }

    row(c, resolution) {
        const tr = document.createElement('tr');
        for (const text of rowCells(c)) {
            const td = document.createElement('td');
            td.textContent = text;
            tr.appendChild(td);
        }
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = 'Apply';
        button.setAttribute('aria-label', `Apply rank ${c.rank}: ${dots(c.module_dots)} modules, ` +
                                          `${dots(c.row_dots)} rows, level ${c.level}`);
        button.addEventListener('click', () => this.onApply(c, resolution));
        const td = document.createElement('td');
        td.appendChild(button);
        tr.appendChild(td);
        return tr;
    }
}

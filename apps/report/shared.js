// The helpers that the report page and the comparison page both use: number texts, the ticks
// of a map's axes, the header's options and warnings, and the save button's CSV file. The
// program that writes a page puts this script before the page's own, in the same element.
const rangePage = (function () {
  "use strict";

  function finite(value) {
    return value !== null && Number.isFinite(value);
  }

  function trimZeros(text) {
    return text.includes(".") ? text.replace(/0+$/, "").replace(/\.$/, "") : text;
  }

  // A figure to six significant digits, as the report shows its figures.
  function formatFigure(value) {
    if (value === null) return "";
    if (Number.isNaN(value)) return "NaN";
    if (value === Infinity) return "Inf";
    if (value === -Infinity) return "-Inf";
    if (Number.isInteger(value) && Math.abs(value) < 1e15) return String(value);
    const text = value.toPrecision(6);
    if (text.includes("e")) {
      const [mantissa, exponent] = text.split("e");
      return trimZeros(mantissa) + "e" + exponent;
    }
    return trimZeros(text);
  }

  // Ticks at 1, 2 or 5 times a power of ten, about `count` of them across [low, high].
  function niceTicks(low, high, count) {
    const span = high - low;
    if (!(span > 0)) return { ticks: [low], decimals: 0 };
    const raw = span / count;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) || 10 * power;
    const ticks = [];
    for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push(t);
    const decimals = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    return { ticks, decimals };
  }

  // The header's options (pairs of an option and its value), each in its own span.
  function showOptions(options) {
    const optionsFact = document.getElementById("fact-options");
    options.forEach((pair, k) => {
      if (k > 0) optionsFact.appendChild(document.createTextNode(", "));
      const span = document.createElement("span");
      span.textContent = pair[0] + " " + pair[1];
      optionsFact.appendChild(span);
    });
  }

  // The warnings of the program that wrote the page, as a list shown only when there are any.
  function showWarnings(warnings) {
    if (warnings.length > 0) {
      const list = document.getElementById("warnings");
      warnings.forEach((text) => {
        const item = document.createElement("li");
        item.textContent = text;
        list.appendChild(item);
      });
      list.hidden = false;
    }
  }

  // Saves `text` as the CSV file `name`, as the page's button does.
  function saveCsv(text, name) {
    const blob = new Blob([text], { type: "text/csv" });
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  return Object.freeze({ finite, trimZeros, formatFigure, niceTicks, showOptions, showWarnings, saveCsv });
})();

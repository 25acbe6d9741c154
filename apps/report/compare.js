// The comparison page: scenarios of one model against a baseline. It only presents: the
// comparison table (the very CSV text the save button writes), every file's yearly figures, its
// risk curves, centroid track and last year's polygon come from the program that wrote the page,
// in the JSON block "report-data".
(function () {
  "use strict";

  const { finite, formatFigure, niceTicks, showOptions, showWarnings, saveCsv } = rangePage;

  const data = JSON.parse(document.getElementById("report-data").textContent);
  const files = data.files;
  const baseline = files[0];
  const years = baseline.years;
  const firstYear = years[0];
  const lastYear = years[years.length - 1];
  const axis = data.axis.toLowerCase();

  // ---------------------------------------------------------------------------------------
  // The table's text.

  // The records of a CSV text as the tools write it (RFC 4180: CR LF after every record, a
  // field in double quotes when it holds a comma, a quote or a line break), each field's text
  // without its quotes.
  function parseCsv(csv) {
    const records = [];
    let fields = [];
    let at = 0;
    while (at < csv.length) {
      let text = "";
      let end = at;
      if (csv[at] === '"') {
        end = at + 1;
        while (end < csv.length) {
          if (csv[end] === '"' && csv[end + 1] === '"') {
            text += '"';
            end += 2;
          } else if (csv[end] === '"') {
            end += 1;
            break;
          } else {
            text += csv[end];
            end += 1;
          }
        }
      } else {
        while (end < csv.length && csv[end] !== "," && csv[end] !== "\r") end += 1;
        text = csv.slice(at, end);
      }
      fields.push(text);
      if (csv[end] === ",") {
        at = end + 1;
        continue;
      }
      records.push(fields);
      fields = [];
      at = end + 2; // past CR LF
    }
    return records;
  }

  // ---------------------------------------------------------------------------------------
  // Colours: the Okabe-Ito palette, which readers with any common colour blindness tell apart
  // (its yellow last: faint on white). The baseline is black. With more files than colours the
  // program names the baseline, the best and the worst file by ema_change: they keep colours,
  // the others are grey.

  const palette = ["#000000", "#e69f00", "#56b4e9", "#009e73", "#0072b2", "#d55e00", "#cc79a7",
                   "#f0e442"];
  const grey = "#b8b8b8";
  const highlight = data.highlight;
  const colours = files.map((file, k) => {
    if (highlight === null) return palette[k % palette.length];
    if (k === 0) return palette[0];
    if (k === highlight[1]) return "#0072b2";
    if (k === highlight[2]) return "#d55e00";
    return grey;
  });
  const emphasised = files.map((file, k) => highlight === null || highlight.includes(k));

  function withAlpha(colour, alpha) {
    const n = parseInt(colour.slice(1), 16);
    return "rgba(" + (n >> 16) + "," + ((n >> 8) & 255) + "," + (n & 255) + "," + alpha + ")";
  }

  // The files hidden by the legend.
  const hidden = new Set();

  // ---------------------------------------------------------------------------------------
  // The header.

  document.getElementById("title").textContent = data.title;
  document.getElementById("fact-baseline").textContent = baseline.name;
  document.getElementById("fact-files").textContent =
    files.length + (files.length === 1 ? " (the baseline alone)" : " (the baseline and " +
    (files.length - 1) + (files.length === 2 ? " scenario)" : " scenarios)"));
  document.getElementById("fact-patches").textContent = data.x.length.toLocaleString("en-US");
  document.getElementById("fact-years").textContent =
    years.length.toLocaleString("en-US") + " (" + firstYear + "\u2013" + lastYear + ")";
  showOptions(data.options);
  document.getElementById("fact-units").textContent =
    "length " + data.lengthUnit + ", area " + data.areaUnit +
    (data.northUp ? "; map north up" : "; map with y growing downward, as on the habitat map");
  showWarnings(data.warnings);

  // ---------------------------------------------------------------------------------------
  // The comparison table, read from the CSV text the button saves.

  const records = parseCsv(data.csv);
  const tableRows = [];

  function buildTable() {
    const element = document.getElementById("comparison-table");
    const names = records[0];
    const head = element.createTHead().insertRow();
    names.forEach((name) => {
      const cell = document.createElement("th");
      cell.scope = "col";
      cell.textContent = name;
      head.appendChild(cell);
    });
    const body = element.createTBody();
    for (let r = 1; r < records.length; ++r) {
      const row = body.insertRow();
      records[r].forEach((text, c) => {
        const cell = row.insertCell();
        if (c === 0) {
          const key = document.createElement("span");
          key.className = "file-key";
          key.style.background = colours[r - 1];
          key.setAttribute("aria-hidden", "true");
          cell.appendChild(key);
          cell.appendChild(document.createTextNode(text));
          cell.className = "file-cell";
        } else {
          cell.textContent = text === "" ? "" : formatFigure(Number(text));
        }
        cell.dataset.text = text;
        if (text !== "" && c > 0) cell.title = text;
      });
      tableRows.push(row);
    }
  }

  // ---------------------------------------------------------------------------------------
  // The charts: one line per file, its colour in every chart; the legend above them.

  const charts = [];

  function points(xs, ys) {
    return xs.map((x, k) => ({ x, y: finite(ys[k]) ? ys[k] : null }));
  }

  // The datasets of one file's line; `file` says whose, `kind` what it is ("line", or the
  // band's "low" and "high" edges).
  function line(k, values) {
    return {
      label: files[k].name, file: k, kind: "line",
      data: points(files[k].years, values),
      borderColor: colours[k], backgroundColor: colours[k],
      borderWidth: k === 0 ? 2.75 : emphasised[k] ? 2 : 1.25,
      borderDash: k === 0 || highlight !== null ? [] : [[], [7, 3], [2, 2], [10, 3, 2, 3]][k % 4],
      // Emphasised lines over grey ones, the baseline on top.
      order: k === 0 ? 0 : emphasised[k] ? 1 : 3,
      pointRadius: years.length === 1 ? 3 : 0,
      pointHoverRadius: 4,
      fill: false,
      spanGaps: false,
    };
  }

  function bandSets(k) {
    const file = files[k];
    if (file.totalLow.length === 0) return [];
    const fill = withAlpha(colours[k], emphasised[k] ? 0.13 : 0.07);
    const edge = (values, kind, extra) => Object.assign({
      label: file.name + (kind === "low" ? ": mean \u2212 sd" : ": mean + sd"), file: k, kind,
      data: points(file.years, values), borderColor: "rgba(0,0,0,0)", backgroundColor: fill,
      borderWidth: 0, pointRadius: 0, pointHoverRadius: 0, order: 4, fill: false, spanGaps: false,
    }, extra);
    return [edge(file.totalLow, "low"), edge(file.totalHigh, "high", { fill: "-1" })];
  }

  function makeChart(id, datasets, xTitle, yTitle, fromZero, xOptions) {
    const single = years.length === 1;
    const chart = new Chart(document.getElementById(id), {
      type: "line",
      data: { datasets },
      options: {
        animation: false,
        parsing: false,
        normalized: true,
        responsive: true,
        maintainAspectRatio: false,
        interaction: { mode: "nearest", axis: "x", intersect: false },
        scales: {
          x: Object.assign({
            type: "linear",
            min: single ? firstYear - 1 : firstYear,
            max: single ? lastYear + 1 : lastYear,
            title: { display: true, text: xTitle },
            ticks: { precision: 0, maxRotation: 0, includeBounds: false, callback: (v) => String(v) },
          }, xOptions || {}),
          y: { beginAtZero: fromZero, title: { display: yTitle !== "", text: yTitle } },
        },
        plugins: {
          legend: { display: false },
          tooltip: {
            filter: (item) => item.dataset.kind === "line",
            itemSort: (a, b) => b.parsed.y - a.parsed.y,
            callbacks: {
              title: (items) => (items.length ? xTitle + " " + formatFigure(items[0].parsed.x) : ""),
              label: (item) => item.dataset.label + ": " + formatFigure(item.parsed.y),
            },
          },
        },
      },
    });
    charts.push(chart);
    return chart;
  }

  function yearChart(id, field, unit, fromZero, withBands) {
    const sets = [];
    files.forEach((file, k) => {
      if (withBands) sets.push(...bandSets(k));
      sets.push(line(k, file[field]));
    });
    return makeChart(id, sets, "year", unit, fromZero);
  }

  const riskSelect = document.getElementById("risk-curve");
  let riskChart = null;

  function riskSets(column) {
    const sets = [];
    files.forEach((file, k) => {
      if (file.risk === null) return;
      const set = line(k, file.risk[column]);
      set.data = points(file.risk.threshold, file.risk[column]);
      set.stepped = column === "p_max_at_least" ? "before" : "after";
      set.clip = 6;
      sets.push(set);
    });
    return sets;
  }

  function buildRiskChart() {
    const without = files.filter((file) => file.risk === null).map((file) => file.name);
    const thresholds = [];
    files.forEach((file) => {
      if (file.risk !== null) thresholds.push(...file.risk.threshold.filter(finite));
    });
    const note = document.getElementById("note-risk");
    if (thresholds.length === 0) {
      document.getElementById("figure-risk").classList.add("empty");
      note.textContent = "No risk curves: no file gives the minimum, maximum and final total of " +
        "each replication (the \u201cMin.  Max.  Ter.\u201d section).";
      note.classList.add("missing");
      return;
    }
    const smallest = Math.min(...thresholds);
    const logarithmic = smallest > 0 && Math.max(...thresholds) / smallest > 20;
    note.textContent = "The share of the replications at each threshold N" +
      (logarithmic ? ", N on a logarithmic scale" : "") +
      (without.length ? ". Without risk curves: " + without.join(", ") : "") + ".";
    riskChart = makeChart("chart-risk", riskSets(riskSelect.value), "threshold N (individuals)",
                          "share of the replications", true,
                          { type: logarithmic ? "logarithmic" : "linear", min: undefined,
                            max: undefined, ticks: { maxRotation: 0 } });
    riskChart.options.scales.y.min = 0;
    riskChart.options.scales.y.max = 1;
    riskChart.update();
    riskSelect.addEventListener("change", () => {
      riskChart.data.datasets = riskSets(riskSelect.value);
      applyVisibility();
    });
  }

  function buildCharts() {
    yearChart("chart-total", "total", "individuals", true, true);
    yearChart("chart-occupied", "occupied", "patches", true, false);
    yearChart("chart-area", "mcpArea", data.areaUnit, true, false);
    document.getElementById("caption-position").textContent =
      "Weighted centroid along the " + axis + " axis" +
      (axis === "y" && !data.northUp ? " (y grows downward)" : "");
    yearChart("chart-position", "position", axis + " (" + data.lengthUnit + ")", false, false);
    buildRiskChart();
    if (files.every((file) => file.totalLow.length === 0)) {
      const note = document.getElementById("note-total");
      note.textContent = "No file gives the spread of the total across the replications.";
      note.classList.add("missing");
      note.hidden = false;
      document.getElementById("show-bands").disabled = true;
    }
  }

  const showBands = document.getElementById("show-bands");

  // Hides the datasets of the hidden files, and the bands when they are off.
  function applyVisibility() {
    charts.forEach((chart) => {
      chart.data.datasets.forEach((set, index) => {
        const band = set.kind !== "line";
        chart.setDatasetVisibility(index, !hidden.has(set.file) && (!band || showBands.checked));
      });
      chart.update();
    });
    tableRows.forEach((row, k) => row.classList.toggle("hidden-file", hidden.has(k)));
    legendItems.forEach((item, k) => {
      item.setAttribute("aria-pressed", hidden.has(k) ? "false" : "true");
      item.classList.toggle("off", hidden.has(k));
    });
    drawMap();
  }

  // ---------------------------------------------------------------------------------------
  // The legend: one entry per file; choosing an entry hides the file everywhere, or shows it.

  const legendItems = [];

  function buildLegend() {
    const list = document.getElementById("file-legend");
    files.forEach((file, k) => {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.className = "file-entry";
      button.dataset.file = String(k);
      button.setAttribute("aria-pressed", "true");
      const key = document.createElement("span");
      key.className = "file-key";
      key.style.background = colours[k];
      key.setAttribute("aria-hidden", "true");
      button.appendChild(key);
      let label = file.name;
      if (k === 0) label += " (baseline)";
      else if (highlight !== null && k === highlight[1] && k === highlight[2]) label += " (best and worst)";
      else if (highlight !== null && k === highlight[1]) label += " (best)";
      else if (highlight !== null && k === highlight[2]) label += " (worst)";
      button.appendChild(document.createTextNode(label));
      button.title = "Hide or show " + file.name;
      button.addEventListener("click", () => toggle(k));
      item.appendChild(button);
      list.appendChild(item);
      legendItems.push(button);
    });
    document.getElementById("legend-note").textContent =
      (highlight === null ? "" : "More files than the palette tells apart: the baseline, the best " +
       "and the worst file by ema_change in colour, the others grey. ") +
      "Choose a file to hide it, or to show it again.";
  }

  function toggle(k) {
    if (hidden.has(k)) hidden.delete(k);
    else hidden.add(k);
    applyVisibility();
  }

  // ---------------------------------------------------------------------------------------
  // The map: the baseline's patches, every file's weighted-centroid track and the polygon of
  // its last year. The file's y grows downward (rows from the top edge of the habitat map); a
  // georeferenced map has its Y north, up.

  const mapCanvas = document.getElementById("map");
  let layout = null;

  const extent = (function () {
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    const take = (x, y) => {
      if (!finite(x) || !finite(y)) return;
      x0 = Math.min(x0, x); x1 = Math.max(x1, x);
      y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    };
    data.x.forEach((x, i) => take(x, data.y[i]));
    files.forEach((file) => {
      file.centroidX.forEach((x, i) => take(x, file.centroidY[i]));
      for (let i = 0; i + 1 < file.hull.length; i += 2) take(file.hull[i], file.hull[i + 1]);
    });
    if (x0 > x1) return { x0: 0, x1: 1, y0: 0, y1: 1 };
    const widen = (low, high) => {
      if (high > low) return [low, high];
      const half = Math.abs(low) * 0.05 || 0.5;
      return [low - half, high + half];
    };
    [x0, x1] = widen(x0, x1);
    [y0, y1] = widen(y0, y1);
    return { x0, x1, y0, y1 };
  })();

  function layoutMap() {
    const ratio = window.devicePixelRatio || 1;
    const figure = document.getElementById("map-figure");
    const room = Math.max(320, (figure.clientWidth || 900) - 330);
    const margin = { left: data.northUp ? 96 : 70, right: 18, top: 14, bottom: 50 };
    const spanX = extent.x1 - extent.x0;
    const spanY = extent.y1 - extent.y0;
    const count = Math.max(1, data.x.length);
    const spacing = Math.sqrt((spanX * spanY) / count) || Math.max(spanX, spanY) / 10;
    const pad = 0.04 * Math.max(spanX, spanY) + spacing * 0.5;
    const worldW = spanX + 2 * pad;
    const worldH = spanY + 2 * pad;
    const maxPlotH = Math.max(280, Math.min(640, (window.innerHeight || 800) * 0.7));
    let scale = Math.max(200, room - margin.left - margin.right) / worldW;
    if (worldH * scale > maxPlotH) scale = maxPlotH / worldH;
    const plotW = worldW * scale;
    const plotH = worldH * scale;
    const l = {
      ratio, scale, plotW, plotH, left: margin.left, top: margin.top,
      width: Math.ceil(plotW + margin.left + margin.right),
      height: Math.ceil(plotH + margin.top + margin.bottom),
      x0: extent.x0 - pad, y0: extent.y0 - pad,
    };
    l.px = (x) => l.left + (x - l.x0) * scale;
    l.py = data.northUp ? (y) => l.top + plotH - (y - l.y0) * scale : (y) => l.top + (y - l.y0) * scale;
    l.size = Math.min(Math.max(spacing * scale * 0.55, 2), 14);
    mapCanvas.width = Math.round(l.width * ratio);
    mapCanvas.height = Math.round(l.height * ratio);
    mapCanvas.style.width = l.width + "px";
    mapCanvas.style.height = l.height + "px";
    return l;
  }

  // What the map drew last: per file shown, its track's points and polygon's corners in pixels.
  let drawn = [];

  function drawMap() {
    if (layout === null) return;
    const l = layout;
    const c = mapCanvas.getContext("2d");
    c.setTransform(l.ratio, 0, 0, l.ratio, 0, 0);
    c.fillStyle = "#ffffff";
    c.fillRect(0, 0, l.width, l.height);
    const x1 = l.x0 + l.plotW / l.scale;
    const y1 = l.y0 + l.plotH / l.scale;
    const tx = niceTicks(l.x0, x1, Math.max(2, Math.round(l.plotW / 90)));
    const ty = niceTicks(l.y0, y1, Math.max(2, Math.round(l.plotH / 70)));
    const right = l.left + l.plotW;
    const bottom = l.top + l.plotH;
    c.strokeStyle = "#ececec";
    c.lineWidth = 1;
    c.beginPath();
    tx.ticks.forEach((t) => { const x = Math.round(l.px(t)) + 0.5; c.moveTo(x, l.top); c.lineTo(x, bottom); });
    ty.ticks.forEach((t) => { const y = Math.round(l.py(t)) + 0.5; c.moveTo(l.left, y); c.lineTo(right, y); });
    c.stroke();
    c.fillStyle = "#333";
    c.strokeStyle = "#555";
    c.font = "12px system-ui, sans-serif";
    c.textAlign = "center";
    c.textBaseline = "top";
    c.beginPath();
    tx.ticks.forEach((t) => {
      const x = Math.round(l.px(t)) + 0.5;
      c.moveTo(x, bottom); c.lineTo(x, bottom + 5);
      c.fillText(t.toFixed(tx.decimals), x, bottom + 7);
    });
    c.textAlign = "right";
    c.textBaseline = "middle";
    ty.ticks.forEach((t) => {
      const y = Math.round(l.py(t)) + 0.5;
      c.moveTo(l.left - 5, y); c.lineTo(l.left, y);
      c.fillText(t.toFixed(ty.decimals), l.left - 7, y);
    });
    c.stroke();
    c.strokeRect(l.left + 0.5, l.top + 0.5, l.plotW - 1, l.plotH - 1);
    c.font = "13px system-ui, sans-serif";
    c.textAlign = "center";
    c.textBaseline = "bottom";
    c.fillText("x (" + data.lengthUnit + ")", l.left + l.plotW / 2, l.height - 4);
    c.save();
    c.translate(16, l.top + l.plotH / 2);
    c.rotate(-Math.PI / 2);
    c.textBaseline = "middle";
    c.fillText(data.northUp ? "Y, north (" + data.lengthUnit + ")"
                            : "y, growing downward (" + data.lengthUnit + ")", 0, 0);
    c.restore();

    c.save();
    c.beginPath();
    c.rect(l.left, l.top, l.plotW, l.plotH);
    c.clip();
    c.fillStyle = "#dcdcdc";
    const half = l.size / 2;
    data.x.forEach((x, i) => {
      if (finite(x) && finite(data.y[i])) c.fillRect(l.px(x) - half, l.py(data.y[i]) - half, l.size, l.size);
    });

    // Grey files first, then the emphasised ones, the baseline last: on top.
    const order = files.map((file, k) => k).filter((k) => !hidden.has(k));
    order.sort((a, b) => (a === 0 ? 1 : 0) - (b === 0 ? 1 : 0) || emphasised[a] - emphasised[b] || b - a);
    drawn = [];
    order.forEach((k) => {
      const file = files[k];
      const colour = colours[k];
      const corners = [];
      for (let i = 0; i + 1 < file.hull.length; i += 2)
        corners.push([l.px(file.hull[i]), l.py(file.hull[i + 1])]);
      if (corners.length > 0) {
        c.beginPath();
        corners.forEach(([x, y], i) => (i === 0 ? c.moveTo(x, y) : c.lineTo(x, y)));
        c.closePath();
        // A faint fill for the files in colour only: many equal polygons would stack to grey.
        if (emphasised[k]) {
          c.fillStyle = withAlpha(colour, 0.06);
          c.fill();
        }
        c.setLineDash(k === 0 ? [] : [6, 3]);
        c.strokeStyle = colour;
        c.lineWidth = k === 0 ? 2.5 : emphasised[k] ? 2 : 1;
        c.stroke();
        c.setLineDash([]);
      }
      const track = [];
      file.centroidX.forEach((x, i) => {
        const y = file.centroidY[i];
        if (finite(x) && finite(y)) track.push([l.px(x), l.py(y)]);
      });
      c.strokeStyle = colour;
      c.lineWidth = k === 0 ? 2.5 : emphasised[k] ? 2 : 1;
      c.beginPath();
      track.forEach(([x, y], i) => (i === 0 ? c.moveTo(x, y) : c.lineTo(x, y)));
      c.stroke();
      c.fillStyle = colour;
      track.forEach(([x, y]) => { c.beginPath(); c.arc(x, y, 2, 0, 2 * Math.PI); c.fill(); });
      if (track.length > 0) {
        const [x, y] = track[track.length - 1];
        c.beginPath();
        c.arc(x, y, 5.5, 0, 2 * Math.PI);
        c.fillStyle = "#ffffff";
        c.fill();
        c.lineWidth = 2.5;
        c.stroke();
      }
      drawn.push({ file: k, track, corners });
    });
    c.restore();
  }

  // ---------------------------------------------------------------------------------------
  // Start.

  function start() {
    buildTable();
    buildLegend();
    buildCharts();
    layout = layoutMap();
    applyVisibility();
    document.getElementById("save-csv").addEventListener("click", () => saveCsv(data.csv, data.csvName));
    showBands.addEventListener("change", applyVisibility);
    let resizeFrame = null;
    window.addEventListener("resize", () => {
      if (resizeFrame !== null) cancelAnimationFrame(resizeFrame);
      resizeFrame = requestAnimationFrame(() => {
        resizeFrame = null;
        layout = layoutMap();
        drawMap();
      });
    });

    // For scripts that drive the page (the browser tests): read-only views.
    window.RangeComparison = Object.freeze({
      csv: () => data.csv,
      files: () => files.map((file) => file.name),
      colours: () => colours.slice(),
      hidden: () => [...hidden].sort((a, b) => a - b),
      // What each chart draws, by canvas id: every dataset's file, kind, visibility and points.
      chartData: (id) => {
        const chart = Chart.getChart(document.getElementById(id));
        return chart === undefined ? null : chart.data.datasets.map((set, index) => ({
          file: set.file,
          kind: set.kind,
          visible: chart.isDatasetVisible(index),
          colour: set.borderColor === "rgba(0,0,0,0)" ? set.backgroundColor : set.borderColor,
          points: set.data.map((point) => [point.x, point.y]),
        }));
      },
      // What the map drew: the files shown, each with its track and polygon in CSS pixels.
      map: () => drawn.map((entry) => ({ file: entry.file, track: entry.track.length,
                                         corners: entry.corners.length })),
    });
    document.documentElement.dataset.ready = "true";
  }

  start();
})();

// The page of a range report. It only presents: every figure, the occupied patches of each
// year and the corners of each year's minimum convex polygon come from the program that wrote
// the page, in the JSON block "report-data".
(function () {
  "use strict";

  const { finite, formatFigure, niceTicks, showOptions, showWarnings, saveCsv } = rangePage;

  const data = JSON.parse(document.getElementById("report-data").textContent);

  // ---------------------------------------------------------------------------------------
  // The yearly table, read from the very CSV text that the save button writes.

  // A field of the table: null for an empty field (no figure), else the number it spells.
  function readField(text) {
    if (text === "" || text === '""') return null;
    if (text === "NaN") return NaN;
    if (text === "Inf") return Infinity;
    if (text === "-Inf") return -Infinity;
    return Number(text);
  }

  // The records of a CSV text as the tools write it (RFC 4180: CR LF after every record, a
  // field in double quotes when it holds a comma, a quote or a line break). A quoted field
  // keeps its quotes in the text, so that an empty one stays told apart: readField and
  // fieldText below read it.
  function parseCsv(csv) {
    const records = [];
    let fields = [];
    let at = 0;
    while (at < csv.length) {
      let end = at;
      if (csv[at] === '"') {
        end = at + 1;
        while (end < csv.length && !(csv[end] === '"' && csv[end + 1] !== '"')) end += csv[end] === '"' ? 2 : 1;
        end += 1;
      } else {
        while (end < csv.length && csv[end] !== "," && csv[end] !== "\r") end += 1;
      }
      fields.push(csv.slice(at, end));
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

  // The text of a field without its quotes.
  function fieldText(field) {
    return field.length >= 2 && field[0] === '"' ? field.slice(1, -1).replace(/""/g, '"') : field;
  }

  function readTable(csv) {
    const lines = parseCsv(csv);
    const names = lines[0];
    const columns = {};
    const texts = {};
    names.forEach((name) => {
      columns[name] = [];
      texts[name] = [];
    });
    for (let r = 1; r < lines.length; ++r) {
      const fields = lines[r];
      names.forEach((name, c) => {
        const field = fields[c] === undefined ? "" : fields[c];
        texts[name].push(fieldText(field));
        columns[name].push(readField(field));
      });
    }
    return { names, columns, texts, rows: lines.length - 1 };
  }

  const table = readTable(data.csv);
  const years = table.columns.year;
  const firstYear = years[0];
  const lastYear = years[years.length - 1];
  const yearCount = years.length;
  const patchCount = data.x.length;
  const axis = data.axis.toLowerCase();

  // ---------------------------------------------------------------------------------------
  // The occupied patches of a year: a bit per patch (lowest bit first), then one abundance
  // class (1 to data.abundance.classes) per occupied patch, in patch order; base64 in the page.

  const maskBytes = (patchCount + 7) >> 3;
  const yearBytesCache = new Array(yearCount);

  function decodeBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function yearBytes(index) {
    let bytes = yearBytesCache[index];
    if (bytes === undefined) {
      bytes = decodeBase64(data.occupied[index]);
      yearBytesCache[index] = bytes;
    }
    return bytes;
  }

  // Calls visit(patch, abundanceClass) for every patch occupied in the year at `index`.
  function forEachOccupied(index, visit) {
    const bytes = yearBytes(index);
    let next = maskBytes;
    for (let b = 0; b < maskBytes; ++b) {
      const bits = bytes[b];
      if (bits === 0) continue;
      for (let bit = 0; bit < 8; ++bit) {
        if ((bits >> bit) & 1) visit(b * 8 + bit, bytes[next++]);
      }
    }
  }

  const classCount = data.abundance.classes;
  const logMin = data.abundance.min === null ? 0 : Math.log(data.abundance.min);
  const logMax = data.abundance.max === null ? 0 : Math.log(data.abundance.max);

  // The abundances that class c stands for: [low, high).
  function classRange(c) {
    if (!(logMax > logMin)) return [data.abundance.min, data.abundance.max];
    const step = (logMax - logMin) / classCount;
    return [Math.exp(logMin + (c - 1) * step), Math.exp(logMin + c * step)];
  }

  // ---------------------------------------------------------------------------------------
  // Colours. Abundance: viridis, light for few individuals and dark for many, stopping short
  // of its palest yellow so that every class shows on white paper; it stays readable for the
  // common colour-vision deficiencies and in greyscale. Lines and markers: Okabe and Ito's
  // palette, told apart by dash and shape as well.

  const viridis = [
    [68, 1, 84], [72, 36, 117], [65, 68, 135], [53, 95, 141], [42, 120, 142], [33, 145, 140],
    [34, 168, 132], [68, 191, 112], [122, 209, 81], [189, 223, 38], [253, 231, 37],
  ];
  const palest = 0.88;

  function viridisAt(t) {
    const scaled = Math.min(Math.max(t, 0), 1) * (viridis.length - 1);
    const i = Math.min(Math.floor(scaled), viridis.length - 2);
    const f = scaled - i;
    const mix = (k) => Math.round(viridis[i][k] + (viridis[i + 1][k] - viridis[i][k]) * f);
    return "rgb(" + mix(0) + "," + mix(1) + "," + mix(2) + ")";
  }

  // Class 1 (fewest individuals) gets the palest colour, the top class the darkest.
  function classColour(c) {
    const t = classCount > 1 ? (c - 1) / (classCount - 1) : 1;
    return viridisAt(palest * (1 - t));
  }
  const classColours = [];
  for (let c = 0; c <= classCount; ++c) classColours.push(classColour(c));

  const colours = {
    total: "#0072b2",
    occupied: "#009e73",
    area: "#cc79a7",
    weighted: "#000000",
    low: "#d55e00",
    high: "#56b4e9",
    empty: "#dedede",
    hull: "#222222",
    // The bands across the replications: the line's colour, lighter for minimum to maximum.
    totalSd: "rgba(0, 114, 178, 0.30)",
    totalRange: "rgba(0, 114, 178, 0.12)",
    occupiedSd: "rgba(0, 158, 115, 0.32)",
    occupiedRange: "rgba(0, 158, 115, 0.13)",
    occupiedCount: "#e69f00",
    riskMin: "#d55e00",
    riskFinal: "#0072b2",
    riskMax: "#cc79a7",
    quasi: "#d55e00",
    quasiBar: "rgba(213, 94, 0, 0.45)",
    explosion: "#0072b2",
    explosionBar: "rgba(0, 114, 178, 0.45)",
  };

  // ---------------------------------------------------------------------------------------
  // Number texts.

  // Decimals of a coordinate or a distance where the unit's length is known: those that make
  // about a metre (none for metres and feet, three for km, five for degrees); null otherwise.
  const coordinateDecimals = (() => {
    const metres =
      data.lengthUnit === "km" ? 1000 : data.lengthUnit === "degree" ? 111320 : data.metresPerUnit;
    return Number.isFinite(metres) && metres > 0 ? Math.max(0, Math.round(Math.log10(metres))) : null;
  })();

  // A coordinate or a distance as a reader of a map wants it: in plain notation with its digits
  // in groups of three parted by a narrow space ("5 985 780", never "5.98578e+6"; a comma would
  // read as the one between x and y), to about a metre where the unit's length is known, else to
  // six significant digits.
  function formatCoordinate(value) {
    if (value === null || !Number.isFinite(value)) return formatFigure(value);
    let decimals = coordinateDecimals;
    if (decimals === null) {
      const magnitude = value === 0 ? 0 : Math.floor(Math.log10(Math.abs(value)));
      decimals = Math.min(20, Math.max(0, 5 - magnitude));
    }
    const text = value
      .toLocaleString("en-US", { maximumFractionDigits: decimals })
      .replace(/,/g, "\u202f");
    return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
  }

  function formatLegend(value) {
    if (value >= 100) return String(Math.round(value));
    return String(Number(value.toPrecision(2)));
  }

  // ---------------------------------------------------------------------------------------
  // The header.

  const title = data.title;
  document.getElementById("title").textContent = title;
  document.getElementById("fact-file").textContent = data.file;
  document.getElementById("fact-patches").textContent =
    patchCount.toLocaleString("en-US") +
    (data.keptPatches === patchCount
      ? ""
      : " (" + data.keptPatches.toLocaleString("en-US") + " kept by --clean)");
  document.getElementById("fact-years").textContent =
    yearCount.toLocaleString("en-US") + " (" + firstYear + "\u2013" + lastYear + ")";
  showOptions(data.options);
  document.getElementById("fact-units").textContent =
    "coordinates and distances in " + data.lengthUnit + ", areas in " + data.areaUnit +
    (data.northUp ? "; map north up" : "; map with y growing downward, as on the habitat map");
  const crsFact = document.getElementById("fact-crs");
  crsFact.textContent = data.crs === null ? "none: the file's coordinates" : data.crs;
  showWarnings(data.warnings);
  document.getElementById("key-low-text").textContent = "edge centroid at low " + axis;
  document.getElementById("key-high-text").textContent = "edge centroid at high " + axis;

  // ---------------------------------------------------------------------------------------
  // The figures of the replications: the tables RangeMetrics writes (--columns of the
  // replications, --table summary, risk, crossings), each null when the page was written
  // without it (a malformed section, named among the warnings).

  const replications = data.replications;
  const spread = replications.yearly === null ? null : readTable(replications.yearly);
  const summary = replications.summary === null ? null : readTable(replications.summary);
  const risk = replications.risk === null ? null : readTable(replications.risk);
  const crossings = replications.crossings === null ? null : readTable(replications.crossings);

  // A figure of the summary row as { value, text }, or null when the file does not give it.
  function summaryField(name) {
    if (summary === null || summary.rows === 0 || !(name in summary.texts)) return null;
    const text = summary.texts[name][0];
    return text === "" ? null : { value: summary.columns[name][0], text };
  }

  function formatShare(value) {
    return Number.isFinite(value) ? formatFigure(Number((value * 100).toPrecision(12))) + "\u00a0%" : formatFigure(value);
  }

  function formatSigned(value) {
    const text = formatShare(value);
    return value > 0 ? "+" + text : text.replace(/^-/, "\u2212");
  }

  // The header's facts of the replications. Each figure is a span that holds the summary's
  // field in full (data-value, and its tooltip) and shows it rounded as the table does; a fact
  // whose figures the file lacks is left out.
  function showReplicationFacts() {
    const list = document.getElementById("replication-facts");
    const figure = (name, show) => {
      const field = summaryField(name);
      const span = document.createElement("span");
      span.className = "figure";
      span.dataset.figure = name;
      span.dataset.value = field.text;
      span.title = name + " = " + field.text;
      span.textContent = show ? show(field.value, field.text) : formatFigure(field.value);
      return span;
    };
    const has = (name) => summaryField(name) !== null;
    const fact = (term, explanation, parts) => {
      const item = document.createElement("div");
      const dt = document.createElement("dt");
      dt.textContent = term;
      dt.title = explanation;
      const dd = document.createElement("dd");
      parts.forEach((part) => dd.append(part));
      item.append(dt, dd);
      list.appendChild(item);
    };
    const lastYearText = has("last_year") ? " by " + summaryField("last_year").text : "";
    if (has("replications") || has("simulated")) {
      const parts = [];
      if (has("replications")) parts.push(figure("replications", (v) => v.toLocaleString("en-US")));
      if (has("simulated")) parts.push(has("replications") ? ", simulated " : "simulated ", figure("simulated", (v, t) => t));
      fact("Replications", "the replications the results are of, and when they were simulated", parts);
    }
    if (has("ema")) {
      const parts = [figure("ema")];
      if (has("ema_sd")) parts.push(" \u00b1 ", figure("ema_sd"));
      fact("Expected minimum abundance",
           "the mean over the replications of each one's smallest total (\u00b1 standard deviation)", parts);
    }
    if (has("extinction_risk"))
      fact("Extinction risk", "the share of the replications whose total falls to 0",
           [figure("extinction_risk", formatShare)]);
    const threshold = (name, riskName, term, explanation, below) => {
      if (!has(name) && !has(riskName)) return;
      const parts = [];
      if (has(riskName)) parts.push(figure(riskName, formatShare));
      if (has(name))
        parts.push(has(riskName) ? (below ? " fall below " : " rise above ") : "threshold ", figure(name));
      if (has(riskName)) parts.push(lastYearText);
      fact(term, explanation, parts);
    };
    threshold("quasi_extinction_threshold", "quasi_extinction_risk", "Quasi-extinction",
              "the share of the replications whose total has fallen below the threshold by the last year", true);
    threshold("explosion_threshold", "explosion_risk", "Explosion",
              "the share of the replications whose total has risen above the threshold by the last year", false);
    if (has("final_total")) {
      const parts = [figure("final_total")];
      if (has("final_total_sd")) parts.push(" \u00b1 ", figure("final_total_sd"));
      if (has("last_year")) parts.push(" in " + summaryField("last_year").text);
      fact("Final total", "the mean total of the last year over the replications (\u00b1 standard deviation)", parts);
    }
    if (has("total_change"))
      fact("Total change", "the change of the mean total from the first year to the last",
           [figure("total_change", formatSigned),
            has("first_year") && has("last_year")
              ? " from " + summaryField("first_year").text + " to " + summaryField("last_year").text : ""]);
    document.getElementById("replications-box").hidden = list.childElementCount === 0;
  }
  showReplicationFacts();

  // ---------------------------------------------------------------------------------------
  // The map.

  const mapCanvas = document.getElementById("map");
  const mapContext = mapCanvas.getContext("2d");
  const background = document.createElement("canvas");
  const xs = data.x;
  const ys = data.y;
  const weightedX = table.columns.weighted_x;
  const weightedY = table.columns.weighted_y;
  const lowX = table.columns.low_edge_x;
  const lowY = table.columns.low_edge_y;
  const highX = table.columns.high_edge_x;
  const highY = table.columns.high_edge_y;
  let map = null; // the current layout

  const extent = (function () {
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let i = 0; i < patchCount; ++i) {
      if (!finite(xs[i]) || !finite(ys[i])) continue;
      x0 = Math.min(x0, xs[i]);
      x1 = Math.max(x1, xs[i]);
      y0 = Math.min(y0, ys[i]);
      y1 = Math.max(y1, ys[i]);
    }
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

  // The typical distance between neighbouring patches (the median over a sample of patches of
  // the distance to the nearest other patch), which sets the size of a patch on the map.
  const spacing = (function () {
    const points = [];
    for (let i = 0; i < patchCount; ++i)
      if (finite(xs[i]) && finite(ys[i])) points.push(i);
    if (points.length < 2) return null;
    const cell = Math.sqrt(((extent.x1 - extent.x0) * (extent.y1 - extent.y0)) / points.length);
    const columns = Math.floor((extent.x1 - extent.x0) / cell) + 1;
    const key = (cx, cy) => cy * (columns + 10) + cx;
    const cellOf = (i) => [Math.floor((xs[i] - extent.x0) / cell), Math.floor((ys[i] - extent.y0) / cell)];
    const grid = new Map();
    points.forEach((i) => {
      const k = key(...cellOf(i));
      const bucket = grid.get(k);
      if (bucket === undefined) grid.set(k, [i]);
      else bucket.push(i);
    });
    const sampleStep = Math.max(1, Math.floor(points.length / 400));
    const nearest = [];
    for (let s = 0; s < points.length; s += sampleStep) {
      const i = points[s];
      const [cx, cy] = cellOf(i);
      let best = Infinity;
      for (let ring = 1; ring <= 4 && best === Infinity; ++ring) {
        for (let dx = -ring; dx <= ring; ++dx) {
          for (let dy = -ring; dy <= ring; ++dy) {
            if (cx + dx < 0 || cx + dx > columns) continue;
            const bucket = grid.get(key(cx + dx, cy + dy));
            if (!bucket) continue;
            for (const j of bucket) {
              if (j === i) continue;
              const d = Math.hypot(xs[j] - xs[i], ys[j] - ys[i]);
              if (d > 0 && d < best) best = d;
            }
          }
        }
      }
      if (best < Infinity) nearest.push(best);
    }
    if (nearest.length === 0) return null;
    nearest.sort((a, b) => a - b);
    return nearest[Math.floor(nearest.length / 2)];
  })();

  function layoutMap() {
    const ratio = window.devicePixelRatio || 1;
    // Beside the legend when there is room for both, else above it.
    const figureWidth = document.getElementById("map-figure").clientWidth || 800;
    const legendWidth = document.getElementById("map-legend").offsetWidth + 24;
    const room = figureWidth - legendWidth >= 560 ? figureWidth - legendWidth : figureWidth;
    // Raster coordinates (seven digits of UTM northings) need more room for their ticks.
    const margin = { left: data.northUp ? 96 : 70, right: 18, top: 14, bottom: 50 };
    const spanX = extent.x1 - extent.x0;
    const spanY = extent.y1 - extent.y0;
    const pad = 0.03 * Math.max(spanX, spanY) + (spacing || 0) * 0.6;
    const worldW = spanX + 2 * pad;
    const worldH = spanY + 2 * pad;
    const maxPlotH = Math.max(280, Math.min(720, (window.innerHeight || 800) * 0.72));
    let scale = Math.max(200, room - margin.left - margin.right) / worldW;
    if (worldH * scale > maxPlotH) scale = maxPlotH / worldH;
    const plotW = worldW * scale;
    const plotH = worldH * scale;
    const left = margin.left;
    const width = Math.ceil(plotW + margin.left + margin.right);
    const height = Math.ceil(plotH + margin.top + margin.bottom);
    const layout = {
      ratio, width, height, scale, left, top: margin.top, plotW, plotH,
      x0: extent.x0 - pad, y0: extent.y0 - pad,
    };
    layout.px = (x) => layout.left + (x - layout.x0) * scale;
    // The file's y grows downward (rows from the top edge of the habitat map); a georeferenced
    // map has its Y north, up.
    layout.py = data.northUp
      ? (y) => layout.top + plotH - (y - layout.y0) * scale
      : (y) => layout.top + (y - layout.y0) * scale;
    const size = spacing === null ? 8 : spacing * scale * 0.82;
    layout.size = Math.min(Math.max(size, 1.5), 22);
    layout.patchX = new Float32Array(patchCount);
    layout.patchY = new Float32Array(patchCount);
    for (let i = 0; i < patchCount; ++i) {
      layout.patchX[i] = finite(xs[i]) ? layout.px(xs[i]) : NaN;
      layout.patchY[i] = finite(ys[i]) ? layout.py(ys[i]) : NaN;
    }
    mapCanvas.width = Math.round(width * ratio);
    mapCanvas.height = Math.round(height * ratio);
    mapCanvas.style.width = width + "px";
    mapCanvas.style.height = height + "px";
    background.width = mapCanvas.width;
    background.height = mapCanvas.height;
    drawBackground(layout);
    return layout;
  }

  // Axes, grid and every patch in a faint grey: drawn once per layout.
  function drawBackground(layout) {
    const c = background.getContext("2d");
    c.setTransform(layout.ratio, 0, 0, layout.ratio, 0, 0);
    c.fillStyle = "#ffffff";
    c.fillRect(0, 0, layout.width, layout.height);
    const x1 = layout.x0 + layout.plotW / layout.scale;
    const y1 = layout.y0 + layout.plotH / layout.scale;
    const countX = Math.max(2, Math.round(layout.plotW / 90));
    const countY = Math.max(2, Math.round(layout.plotH / 70));
    const tx = niceTicks(layout.x0, x1, countX);
    const ty = niceTicks(layout.y0, y1, countY);
    const right = layout.left + layout.plotW;
    const bottom = layout.top + layout.plotH;

    c.strokeStyle = "#ececec";
    c.lineWidth = 1;
    c.beginPath();
    tx.ticks.forEach((t) => {
      const x = Math.round(layout.px(t)) + 0.5;
      c.moveTo(x, layout.top);
      c.lineTo(x, bottom);
    });
    ty.ticks.forEach((t) => {
      const y = Math.round(layout.py(t)) + 0.5;
      c.moveTo(layout.left, y);
      c.lineTo(right, y);
    });
    c.stroke();

    c.fillStyle = "#333";
    c.font = "12px system-ui, sans-serif";
    c.textAlign = "center";
    c.textBaseline = "top";
    c.strokeStyle = "#555";
    c.beginPath();
    tx.ticks.forEach((t) => {
      const x = Math.round(layout.px(t)) + 0.5;
      c.moveTo(x, bottom);
      c.lineTo(x, bottom + 5);
      c.fillText(t.toFixed(tx.decimals), x, bottom + 7);
    });
    c.textAlign = "right";
    c.textBaseline = "middle";
    ty.ticks.forEach((t) => {
      const y = Math.round(layout.py(t)) + 0.5;
      c.moveTo(layout.left - 5, y);
      c.lineTo(layout.left, y);
      c.fillText(t.toFixed(ty.decimals), layout.left - 7, y);
    });
    c.stroke();
    c.strokeRect(layout.left + 0.5, layout.top + 0.5, layout.plotW - 1, layout.plotH - 1);

    c.font = "13px system-ui, sans-serif";
    c.textAlign = "center";
    c.textBaseline = "bottom";
    c.fillText("x (" + data.lengthUnit + ")", layout.left + layout.plotW / 2, layout.height - 4);
    c.save();
    c.translate(16, layout.top + layout.plotH / 2);
    c.rotate(-Math.PI / 2);
    c.textBaseline = "middle";
    c.fillText(data.northUp ? "Y, north (" + data.lengthUnit + ")"
                            : "y, growing downward (" + data.lengthUnit + ")", 0, 0);
    c.restore();
    if (data.northUp) drawScaleBar(c, layout);

    c.save();
    c.beginPath();
    c.rect(layout.left, layout.top, layout.plotW, layout.plotH);
    c.clip();
    c.fillStyle = colours.empty;
    const half = layout.size / 2;
    for (let i = 0; i < patchCount; ++i) {
      const x = layout.patchX[i];
      if (Number.isNaN(x)) continue;
      c.fillRect(x - half, layout.patchY[i] - half, layout.size, layout.size);
    }
    c.restore();
  }

  // A bar of a round number of km in the lower left corner, and a north arrow, on a map in a
  // reference system whose unit is a length in metres.
  function drawScaleBar(c, layout) {
    const metres = data.metresPerUnit;
    if (!(metres > 0)) return;
    const pxPerKm = (layout.scale * 1000) / metres;
    const wanted = (layout.plotW * 0.25) / pxPerKm;
    const power = Math.pow(10, Math.floor(Math.log10(wanted)));
    const km = [1, 2, 5].map((m) => m * power).filter((v) => v <= wanted).pop() || power;
    const width = km * pxPerKm;
    const x = layout.left + 12;
    const y = layout.top + layout.plotH - 14;
    c.save();
    c.fillStyle = "rgba(255,255,255,0.85)";
    c.fillRect(x - 6, y - 20, width + 12, 28);
    c.fillStyle = "#222";
    c.fillRect(x, y - 3, width, 4);
    c.font = "12px system-ui, sans-serif";
    c.textAlign = "center";
    c.textBaseline = "bottom";
    c.fillText(String(Number(km.toPrecision(3))) + " km", x + width / 2, y - 5);
    const ax = layout.left + layout.plotW - 22;
    const ay = layout.top + 46;
    c.beginPath();
    c.moveTo(ax, ay - 14);
    c.lineTo(ax - 6, ay + 2);
    c.lineTo(ax + 6, ay + 2);
    c.closePath();
    c.fill();
    c.textBaseline = "top";
    c.fillText("N", ax, ay + 4);
    c.restore();
  }

  function marker(c, x, y, shape, fill, size) {
    c.beginPath();
    if (shape === "circle") {
      c.arc(x, y, size, 0, 2 * Math.PI);
    } else {
      const up = shape === "up" ? -1 : 1;
      c.moveTo(x - size, y - up * size * 0.6);
      c.lineTo(x + size, y - up * size * 0.6);
      c.lineTo(x, y + up * size * 1.1);
      c.closePath();
    }
    c.fillStyle = fill;
    c.fill();
    c.lineWidth = 1.5;
    c.strokeStyle = "#000";
    c.stroke();
  }

  const scratch = {
    patches: new Int32Array(patchCount),
    classes: new Uint8Array(patchCount),
    sorted: new Int32Array(patchCount),
    counts: new Int32Array(classCount + 1),
    starts: new Int32Array(classCount + 1),
  };

  function drawMap(index) {
    const layout = map;
    const c = mapContext;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.drawImage(background, 0, 0);
    c.setTransform(layout.ratio, 0, 0, layout.ratio, 0, 0);
    c.save();
    c.beginPath();
    c.rect(layout.left, layout.top, layout.plotW, layout.plotH);
    c.clip();

    // Occupied patches, one path per abundance class: grouped by class with a counting sort
    // into arrays kept from one redraw to the next, so that a redraw makes little garbage.
    const size = layout.size;
    const half = size / 2;
    const counts = scratch.counts;
    counts.fill(0);
    let occupied = 0;
    forEachOccupied(index, (patch, abundanceClass) => {
      scratch.patches[occupied] = patch;
      scratch.classes[occupied] = abundanceClass;
      ++counts[abundanceClass];
      ++occupied;
    });
    const starts = scratch.starts;
    for (let k = 1, at = 0; k <= classCount; ++k) {
      starts[k] = at;
      at += counts[k];
    }
    for (let n = 0; n < occupied; ++n) scratch.sorted[starts[scratch.classes[n]]++] = scratch.patches[n];
    for (let k = 1, at = 0; k <= classCount; ++k) {
      if (counts[k] === 0) continue;
      c.beginPath();
      for (const end = at + counts[k]; at < end; ++at) {
        const patch = scratch.sorted[at];
        const x = layout.patchX[patch];
        if (!Number.isNaN(x)) c.rect(x - half, layout.patchY[patch] - half, size, size);
      }
      c.fillStyle = classColours[k];
      c.fill();
    }

    // The minimum convex polygon.
    const hull = data.hulls[index];
    if (hull.length >= 4 && hull.every((v) => v !== null)) {
      c.beginPath();
      c.moveTo(layout.px(hull[0]), layout.py(hull[1]));
      for (let k = 2; k < hull.length; k += 2) c.lineTo(layout.px(hull[k]), layout.py(hull[k + 1]));
      c.closePath();
      c.fillStyle = "rgba(0,0,0,0.045)";
      c.fill();
      c.setLineDash([7, 4]);
      c.lineWidth = 1.75;
      c.strokeStyle = colours.hull;
      c.stroke();
      c.setLineDash([]);
    }

    // The weighted centroid's track up to the chosen year, with a white halo to stand out.
    const track = new Path2D();
    let open = false;
    for (let k = 0; k <= index; ++k) {
      if (!finite(weightedX[k]) || !finite(weightedY[k])) {
        open = false;
        continue;
      }
      const x = layout.px(weightedX[k]);
      const y = layout.py(weightedY[k]);
      if (open) track.lineTo(x, y);
      else track.moveTo(x, y);
      open = true;
    }
    c.lineJoin = "round";
    c.lineCap = "round";
    c.strokeStyle = "rgba(255,255,255,0.9)";
    c.lineWidth = 5;
    c.stroke(track);
    c.strokeStyle = colours.weighted;
    c.lineWidth = 2;
    c.stroke(track);

    const markSize = Math.max(6, Math.min(9, layout.size * 0.6));
    if (finite(lowX[index]) && finite(lowY[index]))
      marker(c, layout.px(lowX[index]), layout.py(lowY[index]), "down", colours.low, markSize);
    if (finite(highX[index]) && finite(highY[index]))
      marker(c, layout.px(highX[index]), layout.py(highY[index]), "up", colours.high, markSize);
    if (finite(weightedX[index]) && finite(weightedY[index]))
      marker(c, layout.px(weightedX[index]), layout.py(weightedY[index]), "circle", "#fff",
             markSize * 0.7);
    c.restore();

    // The year, large in a corner of the map, for screenshots and recordings.
    c.font = "600 22px system-ui, sans-serif";
    c.textAlign = "right";
    c.textBaseline = "top";
    c.fillStyle = "rgba(255,255,255,0.8)";
    const label = String(years[index]);
    const w = c.measureText(label).width;
    c.fillRect(layout.left + layout.plotW - w - 14, layout.top + 4, w + 10, 28);
    c.fillStyle = "#222";
    c.fillText(label, layout.left + layout.plotW - 8, layout.top + 8);
  }

  function drawLegend() {
    const bar = document.getElementById("legend-bar");
    const c = bar.getContext("2d");
    for (let px = 0; px < bar.width; ++px) {
      const k = 1 + Math.min(classCount - 1, Math.floor((px / bar.width) * classCount));
      c.fillStyle = classColours[k];
      c.fillRect(px, 0, 1, bar.height);
    }
    const ticks = document.getElementById("legend-ticks");
    ticks.textContent = "";
    if (data.abundance.min === null) {
      ticks.textContent = "no patch is occupied in any year";
      return;
    }
    const marks =
      logMax > logMin
        ? [0, 0.5, 1].map((f) => [f, Math.exp(logMin + f * (logMax - logMin))])
        : [[0.5, data.abundance.min]];
    marks.forEach(([f, value]) => {
      const span = document.createElement("span");
      span.textContent = formatLegend(value);
      span.style.left = f * 220 + "px";
      span.style.transform = f === 0 ? "none" : f === 1 ? "translateX(-100%)" : "translateX(-50%)";
      ticks.appendChild(span);
    });
    ticks.title =
      "Colours on a logarithmic scale, from the smallest to the largest abundance of an " +
      "occupied patch in any year";
  }

  // ---------------------------------------------------------------------------------------
  // The charts.

  const yearMarker = {
    id: "yearMarker",
    afterDatasetsDraw(chart) {
      const index = state.index;
      const x = chart.scales.x.getPixelForValue(years[index]);
      const area = chart.chartArea;
      const c = chart.ctx;
      c.save();
      c.strokeStyle = "#000";
      c.lineWidth = 1.25;
      c.setLineDash([4, 3]);
      c.beginPath();
      c.moveTo(x, area.top);
      c.lineTo(x, area.bottom);
      c.stroke();
      c.setLineDash([]);
      chart.data.datasets.forEach((set) => {
        if (set.band) return;
        const point = set.data[index];
        if (!point || point.y === null) return;
        c.beginPath();
        c.arc(x, chart.scales.y.getPixelForValue(point.y), 4, 0, 2 * Math.PI);
        c.fillStyle = set.borderColor;
        c.fill();
        c.lineWidth = 1.5;
        c.strokeStyle = "#fff";
        c.stroke();
      });
      c.restore();
    },
  };

  function series(name) {
    return table.columns[name].map((value, k) => ({
      x: years[k],
      y: finite(value) ? value : null,
    }));
  }

  // A column of the replications' yearly table, or null when the file gives none of it.
  function spreadSeries(name) {
    if (spread === null || !(name in spread.columns)) return null;
    const values = spread.columns[name];
    if (!values.some(finite)) return null;
    return values.map((value, k) => ({ x: years[k], y: finite(value) ? value : null }));
  }

  // The edges of a band of mean ± sd as the program computed them: [lower, upper], or null.
  function bandSeries(band) {
    if (band === null) return null;
    return band.map((edge) => edge.map((value, k) => ({ x: years[k], y: finite(value) ? value : null })));
  }

  // The datasets of a band between two series: the lower edge, then the upper one, filled down
  // to it. The legend names the band once; a tooltip names each edge.
  function band(lower, upper, name, lowerTip, upperTip, colour) {
    if (lower === null || upper === null) return [];
    return [
      { label: lowerTip, tip: lowerTip, data: lower, colour, band: true, legend: false },
      { label: name, tip: upperTip, data: upper, colour, band: true, fill: "-1" },
    ];
  }

  const charts = [];

  // The legend's keys: a filled box for a band or a bar, a line (with its dash) for a line.
  function legendLabels(filter) {
    return {
      usePointStyle: true,
      pointStyleWidth: 26,
      boxHeight: 9,
      filter,
      generateLabels: (chart) =>
        Chart.defaults.plugins.legend.labels.generateLabels(chart).map((item) => {
          const set = chart.data.datasets[item.datasetIndex];
          const box = set.band || set.type === "bar";
          return Object.assign(item, {
            pointStyle: box ? "rect" : "line",
            lineWidth: box ? 0 : 2.5,
            fillStyle: set.backgroundColor,
          });
        }),
    };
  }

  function makeChart(id, datasets, unit, fromZero) {
    const single = yearCount === 1;
    const banded = datasets.some((set) => set.band);
    const chart = new Chart(document.getElementById(id), {
      type: "line",
      data: {
        datasets: datasets.map((set) => ({
          label: set.label,
          tip: set.tip || set.label,
          band: set.band === true,
          legend: set.legend !== false,
          data: set.data,
          borderColor: set.colour,
          backgroundColor: set.colour,
          borderDash: set.dash || [],
          borderWidth: set.band ? 0 : 2,
          fill: set.fill || false,
          // Lines over bands; a lower order is drawn later, on top.
          order: set.order !== undefined ? set.order : set.band ? 2 : 1,
          pointRadius: single && !set.band ? 3 : 0,
          pointHoverRadius: set.band ? 0 : 4,
          spanGaps: false,
        })),
      },
      options: {
        animation: false,
        parsing: false,
        normalized: true,
        responsive: true,
        maintainAspectRatio: false,
        interaction: banded
          ? { mode: "index", intersect: false }
          : { mode: "nearest", axis: "x", intersect: false },
        scales: {
          x: {
            type: "linear",
            min: single ? firstYear - 1 : firstYear,
            max: single ? lastYear + 1 : lastYear,
            title: { display: true, text: "year" },
            ticks: { precision: 0, maxRotation: 0, includeBounds: false, callback: (v) => String(v) },
          },
          y: { beginAtZero: fromZero, title: { display: unit !== "", text: unit } },
        },
        plugins: {
          legend: {
            display: datasets.filter((set) => set.legend !== false).length > 1,
            labels: legendLabels((item, chartData) => chartData.datasets[item.datasetIndex].legend),
          },
          tooltip: {
            itemSort: (a, b) => b.parsed.y - a.parsed.y,
            callbacks: {
              title: (items) => (items.length ? String(items[0].parsed.x) : ""),
              label: (item) => item.dataset.tip + ": " + formatFigure(item.parsed.y),
            },
          },
        },
        onClick: (event, elements, chart) => {
          const year = chart.scales.x.getValueForPixel(event.x);
          if (Number.isFinite(year)) setYear(Math.round(year));
        },
      },
      plugins: [yearMarker],
    });
    charts.push(chart);
    return chart;
  }

  // The note under a chart; `missing`: it says what the file does not give.
  function showNote(id, text, missing) {
    const note = document.getElementById(id);
    note.textContent = text;
    note.hidden = text === "";
    note.classList.toggle("missing", missing === true && text !== "");
  }

  function buildTotalChart() {
    const totalBand = bandSeries(replications.totalBand);
    const sets = [
      ...band(spreadSeries("total_min"), spreadSeries("total_max"),
              "minimum to maximum across the replications", "minimum", "maximum", colours.totalRange),
      ...band(totalBand && totalBand[0], totalBand && totalBand[1],
              "mean \u00b1 sd across the replications", "mean \u2212 sd", "mean + sd", colours.totalSd),
      { label: "total abundance (mean)", tip: "total abundance", data: series("total"), colour: colours.total },
    ];
    makeChart("chart-total", sets, "individuals", true);
    showNote("note-total", sets.length > 1 ? "" :
      "The file gives no spread of the total across the replications.", true);
  }

  function buildOccupiedChart() {
    const occupiedBand = bandSeries(replications.occupiedBand);
    const mean = spreadSeries("occupied_mean");
    const sets = [
      ...band(spreadSeries("occupied_min"), spreadSeries("occupied_max"),
              "minimum to maximum across the replications", "minimum", "maximum", colours.occupiedRange),
      ...band(occupiedBand && occupiedBand[0], occupiedBand && occupiedBand[1],
              "mean \u00b1 sd across the replications", "mean \u2212 sd", "mean + sd", colours.occupiedSd),
    ];
    if (mean !== null)
      sets.push({ label: "occupied in a replication (mean)", tip: "occupied in a replication, mean",
                  data: mean, colour: colours.occupied });
    sets.push({ label: "patches with a mean abundance above 0", tip: "mean abundance above 0",
                data: series("occupied"), colour: mean === null ? colours.occupied : colours.occupiedCount,
                dash: mean === null ? [] : [6, 4], order: 0 });
    makeChart("chart-occupied", sets, "patches", true);
    showNote("note-occupied", mean !== null ? "" :
      "The file gives no occupied patches across the replications (its \u201cOccupancy\u201d " +
      "section): the line counts the patches whose mean abundance is above 0.", true);
  }

  // A chart of shares against a linear axis of its own: the risk curves against the threshold,
  // the crossings against the year.
  function makeShareChart(id, datasets, xTitle, xOptions, tooltipTitle) {
    const chart = new Chart(document.getElementById(id), {
      type: "line",
      // Shares of 0 and 1 lie on the plot's edges: drawn whole, not cut by them.
      data: { datasets: datasets.map((set) => Object.assign({ clip: 6 }, set)) },
      options: {
        animation: false,
        parsing: false,
        normalized: true,
        responsive: true,
        maintainAspectRatio: false,
        interaction: { mode: "index", intersect: false },
        scales: {
          x: Object.assign({ type: "linear", title: { display: true, text: xTitle },
                             ticks: { maxRotation: 0 } }, xOptions),
          y: { min: 0, max: 1, title: { display: true, text: "share of the replications" } },
        },
        plugins: {
          legend: { display: true, labels: legendLabels() },
          tooltip: {
            callbacks: {
              title: (items) => (items.length ? tooltipTitle(items[0]) : ""),
              label: (item) => item.dataset.label + ": " + formatFigure(item.parsed.y),
            },
          },
        },
      },
    });
    charts.push(chart);
    return chart;
  }

  function points(source, xName, yName) {
    return source.columns[xName].map((x, k) => {
      const y = source.columns[yName][k];
      return { x: finite(x) ? x : null, y: finite(y) ? y : null };
    });
  }

  function curve(label, data, colour, extra) {
    return Object.assign({ label, data, borderColor: colour, backgroundColor: colour,
                           borderWidth: 2, pointRadius: 0, pointHoverRadius: 3, fill: false }, extra);
  }

  // The risk curves: for each threshold N, the shares of the replications whose minimum, final
  // total is at most N and whose maximum is at least N. The first two hold from N up to the next
  // threshold, the third from the previous threshold up to N.
  function buildRiskChart() {
    const rows = risk === null ? 0 : risk.rows;
    if (rows === 0) {
      document.getElementById("figure-risk").classList.add("empty");
      showNote("note-risk", "No risk curves: the file gives no minimum, maximum and final total " +
               "of each replication (its \u201cMin.  Max.  Ter.\u201d section).", true);
      return;
    }
    const thresholds = risk.columns.threshold.filter(finite);
    const smallest = Math.min(...thresholds);
    const logarithmic = smallest > 0 && Math.max(...thresholds) / smallest > 20;
    showNote("note-risk", "Every threshold N is a value that a replication's minimum, maximum or " +
             "final total takes" + (logarithmic ? "; N on a logarithmic scale." : "."));
    makeShareChart("chart-risk", [
      curve("minimum \u2264 N (interval decline risk)", points(risk, "threshold", "p_min_at_most"),
            colours.riskMin, { stepped: "after" }),
      curve("final total \u2264 N", points(risk, "threshold", "p_final_at_most"), colours.riskFinal,
            { stepped: "after", borderDash: [8, 4] }),
      curve("maximum \u2265 N (interval explosion risk)", points(risk, "threshold", "p_max_at_least"),
            colours.riskMax, { stepped: "before", borderDash: [2, 3] }),
    ], "threshold N (individuals)", logarithmic ? { type: "logarithmic" } : {},
       (item) => "N = " + formatFigure(item.parsed.x));
  }

  // The crossings: in each interval of the file's "Time to cross" section, the share of the
  // replications whose total first fell below the quasi-extinction threshold or rose above the
  // explosion threshold (bars at the interval's last year), and those shares summed (lines).
  function buildCrossingsChart() {
    const rows = crossings === null ? 0 : crossings.rows;
    const years = rows === 0 ? [] : crossings.columns.last_year;
    if (rows === 0 || !years.some(finite) || !crossings.columns.quasi_extinction.some(finite)) {
      document.getElementById("figure-crossings").classList.add("empty");
      showNote("note-crossings", "No crossing probabilities: the file gives no first crossings of " +
               "the thresholds (its \u201cTime to cross\u201d section, with the thresholds and " +
               "the interval after \u201c(pop mgmnt)\u201d) or no number of replications.", true);
      return;
    }
    const threshold = (name) => {
      const field = summaryField(name);
      return field === null ? "" : " " + field.text;
    };
    const quasi = threshold("quasi_extinction_threshold");
    const explosion = threshold("explosion_threshold");
    showNote("note-crossings", "The total of a replication against the quasi-extinction and " +
             "explosion thresholds; each bar is one interval of the file, drawn at its last year.");
    const bar = (label, data, colour) => ({
      type: "bar", label, data, backgroundColor: colour, borderColor: colour, borderWidth: 0,
      barPercentage: 1, categoryPercentage: 0.9,
    });
    makeShareChart("chart-crossings", [
      curve("fell below" + quasi + " by then", points(crossings, "last_year", "quasi_extinction_cumulative"),
            colours.quasi, { pointRadius: rows <= 20 ? 2 : 0 }),
      curve("rose above" + explosion + " by then", points(crossings, "last_year", "explosion_cumulative"),
            colours.explosion, { borderDash: [8, 4], pointRadius: rows <= 20 ? 2 : 0 }),
      bar("first fell below" + quasi + " in the interval", points(crossings, "last_year", "quasi_extinction"), colours.quasiBar),
      bar("first rose above" + explosion + " in the interval", points(crossings, "last_year", "explosion"), colours.explosionBar),
    ], "year (end of the interval)", {
      min: yearCount === 1 ? firstYear - 1 : firstYear,
      max: yearCount === 1 ? lastYear + 1 : lastYear,
      offset: false,
      ticks: { precision: 0, maxRotation: 0, includeBounds: false, callback: (v) => String(v) },
    }, (item) => {
      const k = item.dataIndex;
      return "interval " + crossings.texts.interval[k] + ", up to " + crossings.texts.last_year[k];
    });
  }

  function buildCharts() {
    Chart.defaults.font.family = getComputedStyle(document.documentElement).fontFamily;
    Chart.defaults.color = "#333";
    buildTotalChart();
    buildOccupiedChart();
    makeChart("chart-area", [{ label: "minimum convex polygon area", data: series("mcp_area"), colour: colours.area }], data.areaUnit, true);
    document.getElementById("caption-area").textContent =
      "Minimum convex polygon area (" + data.areaUnit + ")";
    document.getElementById("caption-position").textContent =
      "Position along " + axis + ": weighted centroid and edges (" + data.lengthUnit + ")";
    makeChart(
      "chart-position",
      [
        { label: "high edge", data: series("high_edge_" + axis), colour: colours.high, dash: [2, 3] },
        { label: "weighted centroid", data: series("weighted_" + axis), colour: colours.weighted },
        { label: "low edge", data: series("low_edge_" + axis), colour: colours.low, dash: [8, 4] },
      ],
      axis + " (" + data.lengthUnit + ")",
      false,
    );
    buildRiskChart();
    buildCrossingsChart();
  }

  // ---------------------------------------------------------------------------------------
  // The Red List section (with a generation length): the table RangeMetrics --table redlist
  // writes, the yearly EOO and AOO on a log axis with the B1 and B2 thresholds as lines, and
  // the total with the A3 window marked. Every figure and threshold comes from the data block.

  const redList = data.redList === null ? null : data.redList;
  const redListTable = redList === null ? null : readTable(redList.csv);
  const levelColours = { CR: "#b00020", EN: "#e66100", VU: "#c9a400" };
  const levelNames = ["CR", "EN", "VU"];

  // A yearly series of the section for a log axis: a figure of 0 or none has no point.
  function redListSeries(values, positive) {
    return values.map((value, k) => ({
      x: redList.years[k],
      y: finite(value) && (!positive || value > 0) ? value : null,
    }));
  }

  // A threshold as a line over every year; drawn as a band would be, so that the year marker
  // leaves it without a dot.
  function thresholdLine(label, name, value, colour, dash) {
    return {
      label,
      tip: label,
      threshold: name,
      band: true,
      data: redList.years.map((year) => ({ x: year, y: value })),
      borderColor: colour,
      backgroundColor: colour,
      borderDash: dash,
      borderWidth: 1.5,
      fill: false,
      pointRadius: 0,
      pointHoverRadius: 0,
      order: 3,
    };
  }

  function redListLine(label, points, colour, dash) {
    return {
      label,
      tip: label,
      data: points,
      borderColor: colour,
      backgroundColor: colour,
      borderDash: dash || [],
      borderWidth: 2.25,
      fill: false,
      pointRadius: points.length === 1 ? 3 : 0,
      pointHoverRadius: 4,
      spanGaps: false,
      order: 1,
    };
  }

  // The A3 row's years: the window of the reduction, from the assessment year.
  function a3Window() {
    const criteria = redListTable.texts.criterion;
    const row = criteria.indexOf("A3");
    if (row < 0) return null;
    const first = redListTable.columns.first_year[row];
    const last = redListTable.columns.last_year[row];
    return finite(first) && finite(last) ? { first, last } : null;
  }

  // Shades the A3 window behind the total and names it.
  const windowShade = {
    id: "a3Window",
    beforeDatasetsDraw(chart) {
      const span = a3Window();
      if (span === null) return;
      const area = chart.chartArea;
      const left = chart.scales.x.getPixelForValue(span.first);
      const right = chart.scales.x.getPixelForValue(span.last);
      const c = chart.ctx;
      c.save();
      c.fillStyle = "rgba(176, 0, 32, 0.10)";
      c.fillRect(left, area.top, Math.max(right - left, 2), area.bottom - area.top);
      c.strokeStyle = "rgba(176, 0, 32, 0.6)";
      c.lineWidth = 1;
      c.strokeRect(left, area.top, Math.max(right - left, 2), area.bottom - area.top);
      c.fillStyle = "#b00020";
      c.font = "12px " + Chart.defaults.font.family;
      c.textBaseline = "bottom";
      c.fillText("A3 window " + span.first + "\u2013" + span.last, left + 4, area.bottom - 4);
      c.restore();
    },
  };

  // Names each threshold above its line.
  const thresholdLabels = {
    id: "thresholdLabels",
    afterDatasetsDraw(chart) {
      const area = chart.chartArea;
      const c = chart.ctx;
      c.save();
      c.font = "11px " + Chart.defaults.font.family;
      c.textBaseline = "bottom";
      chart.data.datasets.forEach((set) => {
        if (!set.threshold) return;
        const y = chart.scales.y.getPixelForValue(set.data[0].y);
        if (y < area.top || y > area.bottom) return;
        // B1's at the right end, B2's at the left, so that near levels do not overlap.
        const right = set.threshold.startsWith("B1");
        c.textAlign = right ? "right" : "left";
        c.fillStyle = set.borderColor;
        c.fillText(set.threshold, right ? area.right - 2 : area.left + 8, y - 1);
      });
      c.restore();
    },
  };

  function redListChart(id, datasets, yScale, plugins, legendFilter) {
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
          x: {
            type: "linear",
            min: redList.years.length === 1 ? firstYear - 1 : firstYear,
            max: redList.years.length === 1 ? lastYear + 1 : lastYear,
            title: { display: true, text: "year" },
            ticks: { precision: 0, maxRotation: 0, includeBounds: false, callback: (v) => String(v) },
          },
          y: yScale,
        },
        plugins: {
          legend: {
            labels: {
              usePointStyle: true,
              pointStyleWidth: 26,
              boxHeight: 9,
              filter: legendFilter,
              // A key of a kind of threshold is grey: its lines have the colours of the levels.
              generateLabels: (c) =>
                Chart.defaults.plugins.legend.labels.generateLabels(c).map((item) => {
                  const kind = c.data.datasets[item.datasetIndex].threshold !== undefined;
                  return Object.assign(item, {
                    pointStyle: "line",
                    lineWidth: 2.5,
                    strokeStyle: kind ? "#666" : item.strokeStyle,
                  });
                }),
            },
          },
          tooltip: {
            callbacks: {
              title: (items) => (items.length ? String(items[0].parsed.x) : ""),
              label: (item) => item.dataset.tip + ": " + formatFigure(item.parsed.y),
            },
          },
        },
        onClick: (event, elements, c) => {
          const year = c.scales.x.getValueForPixel(event.x);
          if (Number.isFinite(year)) setYear(Math.round(year));
        },
      },
      plugins: [yearMarker].concat(plugins),
    });
    charts.push(chart);
    return chart;
  }

  function buildRedListCharts() {
    const eoo = redListSeries(redList.eoo, true);
    const aoo = redListSeries(redList.aoo, true);
    const areas = [
      redListLine("EOO", eoo, colours.area),
      redListLine("AOO", aoo, colours.occupied),
    ];
    // The thresholds: B1's dashed, B2's dotted, each named on the chart; the legend keys the
    // two kinds once.
    levelNames.forEach((level, k) => {
      areas.push(thresholdLine("B1 " + level + " (EOO < " + formatFigure(redList.b1[k]) + ")",
                               "B1 " + level + " " + formatFigure(redList.b1[k]),
                               redList.b1[k], levelColours[level], [8, 4]));
    });
    levelNames.forEach((level, k) => {
      areas.push(thresholdLine("B2 " + level + " (AOO < " + formatFigure(redList.b2[k]) + ")",
                               "B2 " + level + " " + formatFigure(redList.b2[k]),
                               redList.b2[k], levelColours[level], [2, 3]));
    });
    areas[2].label = "B1 thresholds (EOO)";
    areas[5].label = "B2 thresholds (AOO)";
    // The axis spans the figures and every threshold, in whole powers of ten.
    const shown = eoo.concat(aoo).map((p) => p.y).filter((v) => v !== null)
      .concat(redList.b1, redList.b2);
    const low = Math.pow(10, Math.floor(Math.log10(Math.min.apply(null, shown))));
    const high = Math.pow(10, Math.ceil(Math.log10(Math.max.apply(null, shown))));
    redListChart("chart-redlist-areas", areas, {
      type: "logarithmic",
      min: low,
      max: high,
      title: { display: true, text: "km\u00b2" },
      ticks: { callback: (v) => (Math.log10(v) % 1 === 0 ? formatFigure(v) : "") },
    }, [thresholdLabels], (item) => item.datasetIndex < 3 || item.datasetIndex === 5);
    if (eoo.some((p) => p.y === null))
      showNote("note-redlist-areas", "Years without individuals have no EOO or AOO on the log axis.", false);
    redListChart("chart-redlist-total",
                 [redListLine("total abundance", redListSeries(redList.total, false), colours.total)],
                 { beginAtZero: true, title: { display: true, text: "individuals" } }, [windowShade],
                 undefined);
    const span = a3Window();
    showNote("note-redlist-total", span === null ? "" :
      "The A3 window: the reduction of the total from " + span.first + " to " + span.last +
      " (the A3 row).", false);
  }

  function buildRedListTable() {
    const element = document.getElementById("redlist-table");
    const head = element.createTHead().insertRow();
    redListTable.names.forEach((name) => {
      const cell = document.createElement("th");
      cell.scope = "col";
      cell.textContent = name;
      head.appendChild(cell);
    });
    const body = element.createTBody();
    for (let r = 0; r < redListTable.rows; ++r) {
      const row = body.insertRow();
      redListTable.names.forEach((name) => {
        const cell = row.insertCell();
        // The texts of the CSV as they are: the numbers in their round-trip text.
        const text = redListTable.texts[name][r];
        cell.textContent = text;
        if (name === "value" || name === "first_year" || name === "last_year")
          cell.className = "number";
        else if (name === "note" || name === "figure") cell.className = name;
        else if (name === "category" && text !== "") cell.className = "category category-" + text;
      });
    }
  }

  function buildRedList() {
    if (redList === null) return;
    document.getElementById("redlist").hidden = false;
    buildRedListTable();
    buildRedListCharts();
  }

  // ---------------------------------------------------------------------------------------
  // The table.

  const rows = [];

  function buildTable() {
    const element = document.getElementById("figures-table");
    const head = element.createTHead().insertRow();
    table.names.forEach((name) => {
      const cell = document.createElement("th");
      cell.scope = "col";
      cell.textContent = name;
      head.appendChild(cell);
    });
    const body = element.createTBody();
    const fragment = document.createDocumentFragment();
    for (let r = 0; r < table.rows; ++r) {
      const row = document.createElement("tr");
      table.names.forEach((name) => {
        const cell = document.createElement("td");
        cell.textContent = formatFigure(table.columns[name][r]);
        row.appendChild(cell);
      });
      row.addEventListener("click", () => setYear(years[r]));
      rows.push(row);
      fragment.appendChild(row);
    }
    body.appendChild(fragment);
  }

  function showRow(index, previous) {
    if (previous !== null && rows[previous]) rows[previous].classList.remove("chosen");
    const row = rows[index];
    row.classList.add("chosen");
    const box = document.getElementById("table-box");
    const header = box.querySelector("thead").offsetHeight;
    const top = row.offsetTop - header;
    if (top < box.scrollTop) box.scrollTop = top;
    else if (row.offsetTop + row.offsetHeight > box.scrollTop + box.clientHeight)
      box.scrollTop = row.offsetTop + row.offsetHeight - box.clientHeight;
  }

  // ---------------------------------------------------------------------------------------
  // The chosen year.

  const slider = document.getElementById("year");
  const playButton = document.getElementById("play");
  const state = { index: 0, shown: null, timer: null, lastRedrawMs: 0 };

  function setYear(year) {
    const wanted = Math.round(Number(year));
    if (!Number.isFinite(wanted)) return;
    const index = Math.min(Math.max(wanted - firstYear, 0), yearCount - 1);
    const start = performance.now();
    const previous = state.shown;
    state.index = index;
    slider.value = String(years[index]);
    document.getElementById("year-value").textContent = String(years[index]);
    document.getElementById("year-total").textContent = table.texts.total[index];
    document.getElementById("year-occupied").textContent = table.texts.occupied[index];
    drawMap(index);
    mapCanvas.setAttribute(
      "aria-label",
      "Map of the patches in " + years[index] + ": " + table.texts.occupied[index] +
        " of " + patchCount + " occupied, total abundance " + table.texts.total[index],
    );
    charts.forEach((chart) => chart.draw());
    showYearFigures(index);
    showRow(index, previous);
    state.shown = index;
    state.lastRedrawMs = performance.now() - start;
  }

  // The chosen year's figures beside the map: counts and abundances rounded as in the table,
  // coordinates and shifts as a map reader wants them (formatCoordinate).
  function showYearFigures(index) {
    const column = (name) => table.columns[name][index];
    const pair = (x, y) =>
      column(x) === null
        ? "none"
        : "(" + formatCoordinate(column(x)) + ", " + formatCoordinate(column(y)) + ")";
    const figures = [
      ["occupied patches", table.texts.occupied[index] + " of " + patchCount.toLocaleString("en-US")],
      ["total abundance", table.texts.total[index]],
      ["weighted centroid", pair("weighted_x", "weighted_y")],
      ["high edge (" + axis + ")", formatCoordinate(column("high_edge_" + axis))],
      ["low edge (" + axis + ")", formatCoordinate(column("low_edge_" + axis))],
      ["polygon area", formatFigure(column("mcp_area")) + " " + data.areaUnit],
      ["shift of the centroid", index === 0 ? "none (first year)" : pair("shift_x", "shift_y")],
    ];
    // Across the replications, where the file gives it.
    const spreadFigure = (name) =>
      spread !== null && name in spread.columns ? spread.columns[name][index] : null;
    const spreadPair = (mean, sd) => {
      if (mean === null) return null;
      return formatFigure(mean) + (sd === null ? "" : " \u00b1 " + formatFigure(sd));
    };
    const range = (low, high) =>
      low === null || high === null ? null : formatFigure(low) + " to " + formatFigure(high);
    const totalShown = spreadPair(table.columns.total[index], spreadFigure("total_sd"));
    if (spreadFigure("total_sd") !== null) figures.splice(2, 0, ["total \u00b1 sd", totalShown]);
    const totalRange = range(spreadFigure("total_min"), spreadFigure("total_max"));
    if (totalRange !== null) figures.splice(spreadFigure("total_sd") !== null ? 3 : 2, 0, ["total, min to max", totalRange]);
    const occupiedMean = spreadPair(spreadFigure("occupied_mean"), spreadFigure("occupied_sd"));
    if (occupiedMean !== null) figures.splice(1, 0, ["occupied in a replication", occupiedMean]);
    const list = document.getElementById("year-figures");
    list.textContent = "";
    figures.forEach(([name, value]) => {
      const term = document.createElement("dt");
      term.textContent = name;
      const description = document.createElement("dd");
      description.textContent = value === "" ? "none" : value;
      list.append(term, description);
    });
    document.getElementById("panel-year").textContent = String(years[index]);
  }

  function step(by) {
    setYear(years[state.index] + by);
  }

  function play() {
    if (state.index === yearCount - 1) setYear(firstYear);
    const delay = Math.min(500, Math.max(60, 15000 / yearCount));
    state.timer = setInterval(() => {
      if (state.index >= yearCount - 1) {
        pause();
        return;
      }
      step(1);
    }, delay);
    playButton.innerHTML = "&#10074;&#10074; Pause";
    playButton.setAttribute("aria-label", "Pause");
  }

  function pause() {
    if (state.timer !== null) clearInterval(state.timer);
    state.timer = null;
    playButton.innerHTML = "&#9654; Play";
    playButton.setAttribute("aria-label", "Play");
  }

  function isTyping(target) {
    if (!(target instanceof HTMLElement)) return false;
    const tag = target.tagName;
    return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
  }

  // ---------------------------------------------------------------------------------------
  // Start.

  function start() {
    const begin = performance.now();
    slider.min = String(firstYear);
    slider.max = String(lastYear);
    slider.value = String(firstYear);
    slider.setAttribute("aria-label", "Year");
    buildTable();
    drawLegend();
    map = layoutMap();
    buildCharts();
    buildRedList();
    setYear(firstYear);

    slider.addEventListener("input", () => setYear(slider.value));
    playButton.addEventListener("click", () => (state.timer === null ? play() : pause()));
    document.getElementById("save-csv").addEventListener("click", () => saveCsv(data.csv, data.csvName));
    document.addEventListener("keydown", (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey || isTyping(event.target)) return;
      if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        event.preventDefault();
        step(event.key === "ArrowLeft" ? -1 : 1);
      }
    });
    let resizeFrame = null;
    window.addEventListener("resize", () => {
      if (resizeFrame !== null) cancelAnimationFrame(resizeFrame);
      resizeFrame = requestAnimationFrame(() => {
        resizeFrame = null;
        map = layoutMap();
        drawMap(state.index);
      });
    });
    const refit = () => {
      charts.forEach((chart) => chart.resize());
      map = layoutMap();
      drawMap(state.index);
    };
    window.addEventListener("beforeprint", refit);
    window.addEventListener("afterprint", refit);

    // For scripts that drive the page (the browser tests and the benchmark): read-only views.
    window.RangeReport = Object.freeze({
      firstYear,
      lastYear,
      setYear,
      year: () => years[state.index],
      csv: () => data.csv,
      // The figures of the replications as the page holds them: the tables' CSV texts (null
      // when left out), and what each chart draws, by canvas id.
      replications: () => replications,
      // The Red List section's data block (null without a generation length).
      redList: () => redList,
      chartData: (id) => {
        const chart = Chart.getChart(document.getElementById(id));
        return chart === undefined ? null : chart.data.datasets.map((set) => ({
          label: set.label,
          tip: set.tip === undefined ? set.label : set.tip,
          points: set.data.map((point) => [point.x, point.y]),
        }));
      },
      occupied: (year) => {
        const patches = [];
        const classes = [];
        forEachOccupied(year - firstYear, (patch, abundanceClass) => {
          patches.push(patch);
          classes.push(abundanceClass);
        });
        return { patches, classes };
      },
      patch: (index) => [xs[index], ys[index]],
      // Where the map draws a patch, in CSS pixels of the canvas.
      patchPixel: (index) => [map.patchX[index], map.patchY[index]],
      hull: (year) => data.hulls[year - firstYear].slice(),
      classRange,
      lastRedrawMs: () => state.lastRedrawMs,
      // Milliseconds from the start of navigation until the page was drawn, and of that the
      // time of this script's start.
      readyMs: performance.now(),
      startMs: performance.now() - begin,
    });
    document.documentElement.dataset.ready = "true";
  }

  start();
})();

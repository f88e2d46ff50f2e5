// velmora: how many significant figures a number has, counted on its bytes exactly as
// typed, by the Velmora program's own engine built to WebAssembly. This part only hands
// the engine bytes and reads its answers: every rule is the engine's.
//
// It follows the engine's module in one file, the WebAssembly in it, so that it loads in
// node and in a browser without fetching anything: make_module.mjs writes it as an ES
// module and as a CommonJS one, each starting the engine (`engine`) before this part.

const encoder = new TextEncoder();

/** Why a character of a token counts or not: velmora_reason in velmora/velmora.h. */
export const Reason = Object.freeze({
  DIGIT: 1,             // counts: a digit, zeros between or after figures too
  OTHER: 2,             // counts: any other character, as typed
  LEADING_ZERO: 3,      // does not count: a zero before the first figure
  ZERO_AFTER_POINT: 4,  // does not count: a zero after the point, before the first figure,
                        // the part before the point empty or zero
  TRAILING_ZERO: 5,     // does not count: a trailing zero of a whole number
  POINT: 6,             // does not count: the first point
});

// Each reason's name, by its number.
const reasonNames = Object.keys(Reason).reduce((names, name) => (names[Reason[name]] = name, names), []);

/** Whether a character with `reason` (a Reason, or its name, from explain or explainAll) is
 * a significant figure: true or false. */
export function isSignificant(reason) {
  const code = typeof reason === "string" ? Reason[reason] : reason;
  return code === Reason.DIGIT || code === Reason.OTHER;
}

/** The engine's version, as people read it: "2.0.1 Beta". */
export const version = (() => {
  const at = engine._velmora_version();
  const end = engine.HEAPU8.indexOf(0, at);
  return new TextDecoder().decode(engine.HEAPU8.subarray(at, end));
})();

// A text's bytes: a string's UTF-8 (as TextEncoder writes it), or the bytes given.
function bytesOf(value, name) {
  if (typeof value === "string") return null;
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new TypeError(`${name}() takes a string or bytes (a Uint8Array, another ArrayBufferView ` +
                      `or an ArrayBuffer), not ${kindOf(value)}`);
}

function kindOf(value) {
  if (value === null) return "null";
  return typeof value === "object" ? value.constructor?.name ?? "object" : typeof value;
}

// Writes the next piece of `text` at the engine's room; returns how many bytes it wrote
// and how much of the text it took (UTF-16 units of a string, bytes otherwise).
function writePiece(text, bytes, from, room, roomBytes) {
  if (bytes !== null) {
    const piece = bytes.subarray(from, from + roomBytes);
    engine.HEAPU8.set(piece, room);
    return [piece.length, piece.length];
  }
  // As many units as the room has bytes: the encoder stops before a character that would
  // not fit, and says how many units it read. A pair of surrogates is not cut in two.
  let end = Math.min(text.length, from + roomBytes);
  const last = text.charCodeAt(end - 1);
  if (end < text.length && last >= 0xd800 && last <= 0xdbff) --end;
  const { read, written } =
      encoder.encodeInto(text.substring(from, end), engine.HEAPU8.subarray(room, room + roomBytes));
  return [written, read];
}

// Where ArrayBuffers can grow in place (resizable ones), answers are written straight into
// the arrays the caller gets, grown as they come; elsewhere into room for the most a text
// can have, copied out once more at the end.
const canGrow = typeof ArrayBuffer.prototype.resize === "function";

// The numbers `into` holds (an Int32Array of the caller's), written from its start; a
// RangeError when there are more than it holds, which are counted all the same.
function answersInto(into, name) {
  if (!(into instanceof Int32Array)) {
    throw new TypeError(`${name}(): into is an Int32Array, not ${kindOf(into)}`);
  }
  return {
    add(more, length) {
      if (length + more.length <= into.length) into.set(more, length);
    },
    done(length) {
      if (length > into.length) {
        throw new RangeError(`${name}(): the text has ${length} tokens, and into holds ${into.length}`);
      }
      return into.subarray(0, length);
    },
  };
}

// Up to `most` numbers of `Kind` (Int32Array or Float64Array), of which only those
// written are ever touched.
function answers(Kind, most) {
  const size = Kind.BYTES_PER_ELEMENT;
  // A resizable buffer made large at once would be cleared whole: it starts empty.
  const buffer = canGrow ? new ArrayBuffer(0, { maxByteLength: most * size })
                         : new ArrayBuffer(most * size);
  const items = new Kind(buffer);
  return {
    /** Writes `more` after the first `length` numbers. */
    add(more, length) {
      if (canGrow) buffer.resize((length + more.length) * size);
      items.set(more, length);
    },
    /** The first `length` numbers. */
    done: (length) => canGrow ? items : items.slice(0, length),
  };
}

// Counts every token of a text through the engine's stream, a piece at a time: its
// counts, and with `withPlaces` the byte offsets of its starts and ends, each copied once,
// from the engine's memory to the array the caller gets. `asciiBytes` is how many bytes
// at the text's start are ASCII characters of a string (and so offsets in its units too).
// With `withReasons` (and places) also the reason of each byte of a token (of each unit of
// a string), 0 elsewhere, and `across`: the tokens that ran across the end of a piece,
// which the engine could not explain whole; and `taken`, the bytes counted.
function countText(text, name, withPlaces, withReasons = false, into = undefined) {
  const bytes = bytesOf(text, name);
  const length = bytes === null ? text.length : bytes.length;
  // Every token but the last is followed by a separator, one byte and one unit.
  const most = Math.floor(length / 2) + 1;
  const counts = into === undefined ? answers(Int32Array, most) : answersInto(into, name);
  if (!engine._StartText(withPlaces, withReasons)) throw new RangeError("no memory to count the text");
  const starts = withPlaces ? answers(Float64Array, most) : null;
  const ends = withPlaces ? answers(Float64Array, most) : null;
  const reasons = withReasons ? new Uint8Array(length) : null;
  const across = [];
  let tokens = 0;
  let taken = 0;
  let pieceStart = 0;  // the piece's first byte in the text
  const take = (answersAt) => {
    const [piece, more, countsAt, startsAt, endsAt] =
        engine.HEAPU32.subarray(answersAt >> 2, (answersAt >> 2) + 5);
    counts.add(engine.HEAP32.subarray(countsAt >> 2, (countsAt >> 2) + more), tokens);
    if (withPlaces) {
      const handed = engine.HEAPF64.subarray(startsAt >> 3, (startsAt >> 3) + more);
      starts.add(handed, tokens);
      ends.add(engine.HEAPF64.subarray(endsAt >> 3, (endsAt >> 3) + more), tokens);
      if (withReasons) {
        for (let i = 0; i < more; ++i) if (handed[i] < pieceStart) across.push(tokens + i);
      }
    }
    tokens += more;
    taken += piece;
    return piece;
  };
  const pieceAt = engine._PieceRoom();
  const pieceBytes = engine._PieceBytes();
  let asciiBytes = 0;
  let last = null;  // the last piece counted, whose reasons the end of the text completes
  for (let from = 0; from < length;) {
    const [written, read] = writePiece(text, bytes, from, pieceAt, pieceBytes);
    if (asciiBytes === from && written === read) asciiBytes += written;
    pieceStart = taken;
    const answersAt = engine._FeedPiece(written);
    const piece = take(answersAt);
    last = { from, taken: piece, reasonsAt: engine.HEAPU32[(answersAt >> 2) + 5],
             ascii: written === read };
    if (piece < written) break;  // a NUL byte ends the text
    from += read;
    if (withReasons && from < length) copyReasons(text, reasons, last);
  }
  take(engine._FinishText());
  if (withReasons && last !== null) copyReasons(text, reasons, last);
  return {
    counts: counts.done(tokens),
    starts: starts?.done(tokens),
    ends: ends?.done(tokens),
    asciiBytes: bytes === null ? asciiBytes : Infinity,
    reasons,
    across,
    taken,
  };
}

// How many bytes of UTF-8 the character at `unit` of a string is, as TextEncoder writes
// it: a pair of surrogates (two units) 4, a lone surrogate (written as U+FFFD) 3.
function bytesAt(text, unit) {
  const code = text.charCodeAt(unit);
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  const pair = code >= 0xd800 && code <= 0xdbff && unit + 1 < text.length &&
               (text.charCodeAt(unit + 1) & 0xfc00) === 0xdc00;
  return pair ? 4 : 3;
}

// Copies the reasons of a piece's bytes from the engine's memory to `reasons`, at the
// piece's place `from`: byte for byte, or for each unit of a string the reason of its
// character's first byte (only '0' and '.', each one byte, have reasons of their own, and
// the bytes of any other character are alike).
function copyReasons(text, reasons, { from, taken, reasonsAt, ascii }) {
  const byteReasons = engine.HEAPU8.subarray(reasonsAt, reasonsAt + taken);
  if (typeof text !== "string" || ascii) {
    reasons.set(byteReasons, from);
    return;
  }
  for (let unit = from, byte = 0; byte < taken;) {
    const size = bytesAt(text, unit);
    reasons[unit++] = byteReasons[byte];
    if (size === 4) reasons[unit++] = byteReasons[byte];
    byte += size;
  }
}

/**
 * The counts of every token of `text` (a string, counted on its UTF-8 bytes, or bytes), as
 * the program splits its input: space, tab, line feed, vertical tab, form feed and carriage
 * return separate tokens, and a NUL byte ends the text ("exit" is a token like any other).
 * With `into`, an Int32Array, the counts are written there and the part of it they fill is
 * returned, so that one array serves many texts.
 */
export function countAll(text, { into } = {}) {
  return countText(text, "countAll", false, false, into).counts;
}

// A walk along a string that gives, for byte offsets of its UTF-8 asked for in order, the
// offsets in its UTF-16 units: past its first `asciiBytes` bytes, where the two are alike.
function unitsOf(text, asciiBytes) {
  let unit = asciiBytes;
  let byte = asciiBytes;
  return (offset) => {
    if (offset <= asciiBytes) return offset;
    while (byte < offset) {
      const size = bytesAt(text, unit);
      byte += size;
      unit += size === 4 ? 2 : 1;
    }
    return unit;
  };
}

// Counts `text` with the places of its tokens, as offsets in its UTF-16 units for a string
// (so that text.slice(start, end) is the token), and with their reasons when asked for.
function placesOf(text, name, withReasons) {
  const counted = countText(text, name, true, withReasons);
  const { starts, ends } = counted;
  if (counted.asciiBytes < Infinity) {
    const unitAt = unitsOf(text, counted.asciiBytes);
    for (let i = 0; i < starts.length; ++i) {
      starts[i] = unitAt(starts[i]);
      ends[i] = unitAt(ends[i]);
    }
    counted.taken = unitAt(counted.taken);
  }
  return counted;
}

/**
 * Every token of `text`: where it starts and ends (UTF-16 units of a string, so that
 * text.slice(start, end) is the token; bytes otherwise) and its count.
 */
export function places(text) {
  const { starts, ends, counts } = placesOf(text, "places", false);
  return { starts, ends, counts };
}

/**
 * Every token of `text` with its place and count, as places() gives them; why each
 * character of the text counts or not (`reasons`: a Reason for each UTF-16 unit of a
 * string, both units of a pair alike, or for each byte; 0 for a separator and for what was
 * not counted); and how much of the text was counted (`taken`, in the same units): all of
 * it, or what came before a NUL byte, which ends it.
 */
export function explainAll(text) {
  const { starts, ends, counts, reasons, across, taken } = placesOf(text, "explainAll", true);
  // A token that ran across the end of a piece is explained whole, from the text.
  const bytes = typeof text === "string" ? null : bytesOf(text, "explainAll");
  for (const i of across) {
    const token = bytes === null ? text.slice(starts[i], ends[i]) : bytes.subarray(starts[i], ends[i]);
    reasons.set(reasonsOf(token, "explainAll"), starts[i]);
  }
  return { starts, ends, counts, reasons, taken };
}

// The room the engine keeps for a token, and how many bytes it holds: a token is written
// straight into it, an ASCII string without encoding it first.
let tokenRoom = engine._TokenRoom(0);
let tokenRoomBytes = engine._TokenRoomBytes();

// Writes a whole token at the engine's room; returns its bytes' offset and length.
function writeToken(token, name) {
  if (typeof token === "string") {
    if (token.length <= tokenRoomBytes) {
      const heap = engine.HEAPU8;
      let unit = 0;
      for (; unit < token.length; ++unit) {
        const code = token.charCodeAt(unit);
        if (code >= 0x80) break;
        heap[tokenRoom + unit] = code;
      }
      if (unit === token.length) return [tokenRoom, unit];
    }
    // At most three bytes a unit, as TextEncoder writes it.
    room(3 * token.length);
    const { written } = encoder.encodeInto(
        token, engine.HEAPU8.subarray(tokenRoom, tokenRoom + tokenRoomBytes));
    return [tokenRoom, written];
  }
  const bytes = bytesOf(token, name);
  room(bytes.length);
  engine.HEAPU8.set(bytes, tokenRoom);
  return [tokenRoom, bytes.length];
}

// Makes the token's room hold `bytes` bytes (and their reasons after them).
function room(bytes) {
  if (bytes <= tokenRoomBytes) return;
  tokenRoom = engine._TokenRoom(bytes);  // may grow the memory, and with it HEAPU8
  tokenRoomBytes = engine._TokenRoomBytes();
}

/**
 * The number of significant figures in one token (a string, counted on its UTF-8 bytes,
 * or bytes). Every character belongs to the token, whitespace and NUL too.
 */
export function count(token) {
  const [, size] = writeToken(token, "count");
  return engine._CountToken(size, false);
}

// The reason of each character of `token`: for each UTF-16 unit of a string (both units of
// a pair alike), for each byte otherwise.
function reasonsOf(token, name) {
  const [at, size] = writeToken(token, name);
  engine._CountToken(size, true);
  const heap = engine.HEAPU8;
  const byteReasons = heap.slice(at + size, at + 2 * size);
  if (typeof token !== "string") return byteReasons;
  // A character has the reason of its first byte: only '0' and '.', each one byte, have
  // reasons of their own, and the bytes of any other character are alike.
  const reasons = new Uint8Array(token.length);
  let unit = 0;
  byteReasons.forEach((reason, byte) => {
    const first = heap[at + byte];
    if ((first & 0xc0) === 0x80) return;
    reasons[unit++] = reason;
    if (first >= 0xf0) reasons[unit++] = reason;
  });
  return reasons;
}

/**
 * Why each character of `token` counts or not, by name (a key of Reason, such as
 * "LEADING_ZERO"): one for each UTF-16 unit of a string (both units of a pair alike), for
 * each byte otherwise.
 */
export function explain(token) {
  return Array.from(reasonsOf(token, "explain"), (reason) => reasonNames[reason]);
}

// --- numbers: their own figures, and rounding to N figures, by the engine's rules (the C
// interface's velmora_count_number and velmora_round)

// What the C interface gives for what it cannot answer (velmora_number_error).
const notANumber = -1;
const outOfRange = -3;
// The longest rounded text given back: about the longest string JavaScript engines hold.
const longestText = 2 ** 29 - 24;

// The call named in an error: "round()", or "roundEach(), at cell 3" for a column's cell.
const whereOf = (name, cell) => (cell < 0 ? `${name}()` : `${name}(), at cell ${cell}`);

// Writes a number's text at the engine's room; returns its length in bytes.
function writeNumber(number, name, cell = -1) {
  if (typeof number !== "string") {
    throw new TypeError(`${whereOf(name, cell)}${cell < 0 ? "" : ","} takes a number as a string, ` +
                        `as it was typed, not ${kindOf(number)}: a JavaScript number has already ` +
                        "lost the figures typed");
  }
  return writeToken(number, name)[1];
}

// A number's text in an error, cut short.
const shown = (number) => JSON.stringify(number.length > 60 ? `${number.slice(0, 60)}…` : number);

function notANumberError(where, number) {
  return new SyntaxError(`${where}: ${shown(number)} is not a number (an optional sign, digits ` +
                         "with an optional point, an optional exponent)");
}

/**
 * The figures of a number (a string): its mantissa's (the part before any exponent),
 * without its sign, counted by count()'s rules: countNumber("-1.20E-3") is 3, where
 * count() counts the text as 7.
 */
export function countNumber(number) {
  const size = writeNumber(number, "countNumber");
  const figures = engine._CountNumber(size);
  if (figures < 0) throw notANumberError("countNumber()", number);
  return figures;
}

// The C interface's flags for `figures` and `options`, once both are checked.
function roundingOf(figures, options, name) {
  if (typeof figures !== "number") {
    throw new TypeError(`${name}(): figures is a number, not ${kindOf(figures)}`);
  }
  if (!Number.isSafeInteger(figures) || figures < 1) {
    throw new RangeError(`${name}(): figures is a whole number from 1 to ${Number.MAX_SAFE_INTEGER}, ` +
                         `not ${figures}`);
  }
  const roundingMode = options?.roundingMode === undefined ? "halfExpand" : options.roundingMode;
  if (roundingMode !== "halfExpand" && roundingMode !== "halfEven") {
    throw new RangeError(`${name}(): roundingMode is "halfExpand" (ties away from zero) or ` +
                         `"halfEven" (ties to the even digit), not ${JSON.stringify(String(roundingMode))}`);
  }
  return roundingMode === "halfEven" ? 1 : 0;  // VELMORA_TIES_TO_EVEN
}

// The engine's bytes from `at` as a string: ASCII, as a rounded number always is.
const decoder = new TextDecoder();
function asciiAt(at, length) {
  const bytes = engine.HEAPU8.subarray(at, at + length);
  return length <= 256 ? String.fromCharCode.apply(null, bytes) : decoder.decode(bytes);
}

// `number` rounded, or null when it is not a number; `name` and the `cell` of a column
// (or -1) name it in errors.
function roundNumber(number, figures, flags, name, cell = -1) {
  const size = writeNumber(number, name, cell);
  const length = engine._RoundToken(size, figures, flags, longestText);
  if (length >= 0 && length <= longestText) return asciiAt(engine._RoundedRoom(), length);
  if (length === notANumber) return null;
  const where = whereOf(name, cell);
  if (length === outOfRange) {
    throw new RangeError(`${where}: the exponent of ${shown(number)} is out of range: past ` +
                         "±999999999999999999, as typed or as its rounding would be written");
  }
  throw new RangeError(`${where}: ${shown(number)} rounded to ${figures} figures would be ` +
                       `${length} characters, longer than a string can be`);
}

/**
 * `number` (a string) rounded exactly to `figures` figures, on its digits as typed, and
 * written so that its own figures are those, in the notation it was given, its sign as
 * typed: round("9.99", 2) is "10.", round("1204", 3) "1.20e3", round("4.567E-3", 2)
 * "4.6E-3"; a zero comes back unchanged. A tie goes away from zero, or to the even digit
 * with { roundingMode: "halfEven" }.
 */
export function round(number, figures, options) {
  const flags = roundingOf(figures, options, "round");
  const rounded = roundNumber(number, figures, flags, "round");
  if (rounded === null) throw notANumberError("round()", number);
  return rounded;
}

/**
 * Each cell of `cells` (an array, or another iterable, of strings) rounded as round()
 * rounds it, in an array: null where a cell is not a number.
 */
export function roundEach(cells, figures, options) {
  const flags = roundingOf(figures, options, "roundEach");
  if (typeof cells === "string" || typeof cells?.[Symbol.iterator] !== "function") {
    throw new TypeError(`roundEach() takes an array (or another iterable) of strings, not ${kindOf(cells)}`);
  }
  const rounded = [];
  for (const cell of cells) rounded.push(roundNumber(cell, figures, flags, "roundEach", rounded.length));
  return rounded;
}

// The names of the C interface's velmora_outcome and velmora_form, by their numbers.
const outcomeNames = [undefined, "allKept", "down", "up", "tieUp", "tieDown", "newDigit"];
const formNames = [undefined, "fraction", "whole", "point", "zeros", "exponent", "scientific", "zero"];

/**
 * How round(number, figures, options) goes, for explaining it step by step: the text it
 * gives (`rounded`); where in `number` the first figure kept lies (`first`, -1 for a zero)
 * and the digit dropped that decided (`decider`, -1 when none was); how many nines a carry
 * turned to zeros (`carried`) and zeros were added past the number's own figures
 * (`added`); the power of ten of the last figure kept (`place`); what the digits dropped
 * did (`outcome`: "allKept", "down", "up", "tieUp", "tieDown" or "newDigit") and the form
 * it is written in (`form`: "fraction", "whole", "point", "zeros", "exponent",
 * "scientific" or "zero"). It throws as round() does.
 */
export function explainRound(number, figures, options) {
  const flags = roundingOf(figures, options, "explainRound");
  const rounded = roundNumber(number, figures, flags, "explainRound");
  if (rounded === null) throw notANumberError("explainRound()", number);
  const at = engine._ExplainRoundToken(writeNumber(number, "explainRound"), figures, flags) >> 3;
  const [, first, added, carried, decider, place, outcome, form] = engine.HEAPF64.subarray(at, at + 8);
  return { rounded, first, decider, carried, added, place, outcome: outcomeNames[outcome],
           form: formNames[form] };
}

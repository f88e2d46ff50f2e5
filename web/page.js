// The page: hands what is typed to the counter, the JavaScript module (bindings/js) with
// the engine built to WebAssembly, and shows its answers. No rule of the counting is here:
// where each token lies, its count, which of its bytes are significant and why each counts
// or not, and where a NUL byte ends the text, all come from the module; so do a number's
// own figures, its rounding, and how the rounding went. The page is made with the module
// written in place of this import, one module script.
import { Reason, countNumber, explainAll, explainRound, isSignificant, round, roundEach } from "velmora";

(() => {
  // A token longer than this is shown in part (its count is always the whole token's).
  const shownBytes = 4096;
  // A row shows no more of its token than this: the rest is cut off on the screen anyway.
  const rowBytes = 256;
  // A label or a heading names a token by this many characters at most.
  const namedCharacters = 40;
  // Characters explained one by one, at most.
  const explainedCharacters = 100;
  // A paste this long (in UTF-16 units) is answered before the box takes it.
  const longPaste = 100_000;
  // Rows made beyond those in sight, above and below, so that scrolling meets made rows.
  const rowsBeyond = 10;
  // The list is never made taller than this (browsers have a limit); a longer list is
  // scrolled through in proportion.
  const tallestList = 10_000_000;
  // How long typing rests before the number at the cursor is announced.
  const announceAfter = 400;

  const numbers = document.getElementById("numbers");
  const boxNote = document.getElementById("box-note");
  const summary = document.getElementById("summary");
  const save = document.getElementById("save");
  const copy = document.getElementById("copy");
  const done = document.getElementById("done");
  const announcement = document.getElementById("announce");
  const listHead = document.querySelector(".list-head");
  const list = document.getElementById("answers");
  const rowsBox = list.querySelector(".rows");
  const why = document.getElementById("why");
  const whyHeading = document.getElementById("why-heading");
  const printed = document.getElementById("printed");
  const roundField = document.getElementById("round-to");
  const roundNote = document.getElementById("round-note");
  const roundedHead = listHead.querySelector(".rounded-head");
  const whyRound = document.getElementById("why-round");
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const grouped = new Intl.NumberFormat("en");

  // One row's height, as the styles make it (--row-height), measured.
  const rowProbe = document.createElement("div");
  rowProbe.style.cssText =
      "position: absolute; visibility: hidden; width: 0; height: var(--row-height)";
  rowProbe.setAttribute("aria-hidden", "true");
  list.before(rowProbe);

  // The text answered: its bytes in UTF-8, its tokens' places in them, their counts, the
  // reason of each byte, and how many bytes were answered (explainAll).
  let answers = null;
  let answeredText = "";
  let answerPending = false;
  let rowsPending = false;
  let chosen = -1;  // the answer whose row is chosen and explained, or -1
  let announceTimer = 0;
  let savedFile = null;
  // The last long paste, which the page put into the box itself and so takes out again.
  let pasted = null;
  // The figures every answer is rounded to, or 0 for none; and the roundings worked out so
  // far, only ever for the rows made (and for all answers when they are saved or copied).
  let roundTo = 0;
  let roundings = new Map();

  const total = () => (answers === null ? 0 : answers.counts.length);
  const figures = (count) => `${grouped.format(count)} significant figure${count === 1 ? "" : "s"}`;
  const many = (count, what) => `${grouped.format(count)} ${what}${count === 1 ? "" : "s"}`;

  // UTF-8 continuation bytes belong to the character before them.
  const startsACharacter = (byte) => (byte & 0xc0) !== 0x80;
  function characterEnd(at, end) {
    let next = at + 1;
    while (next < end && !startsACharacter(answers.bytes[next])) ++next;
    return next;
  }
  // Where to cut a token to show `bytes` of it at most: at a character's start.
  function cutAt(start, end, bytes) {
    let cut = Math.min(end, start + bytes);
    while (cut < end && !startsACharacter(answers.bytes[cut])) --cut;
    return cut;
  }

  // Answer `i`'s token in a few characters, for labels and headings.
  function tokenName(i) {
    const start = answers.starts[i];
    const end = answers.ends[i];
    const text = decoder.decode(answers.bytes.subarray(start, cutAt(start, end, 4 * namedCharacters)));
    const characters = Array.from(text);
    const cut = characters.length > namedCharacters || cutAt(start, end, 4 * namedCharacters) < end;
    return characters.slice(0, namedCharacters).join("") + (cut ? "…" : "");
  }
  const tokenText = (i) => decoder.decode(answers.bytes.subarray(answers.starts[i], answers.ends[i]));
  const roundedWords = () => `rounded to ${figures(roundTo).replace(" significant", "")}`;

  // Answer `i` as a number: its own figures (-1 when it is not a number) and its rounding
  // (null when it is not a number or its exponent is out of range), from the engine.
  function roundingOf(i) {
    let known = roundings.get(i);
    if (known === undefined) {
      const token = tokenText(i);
      known = { own: -1, rounded: null, outOfRange: false };
      try {
        known.own = countNumber(token);
        known.rounded = round(token, roundTo);
      } catch (error) {
        if (error.name === "RangeError") known.outOfRange = true;
        else if (error.name !== "SyntaxError") throw error;
      }
      roundings.set(i, known);
    }
    return known;
  }
  // "7 as typed, 3 as a number" where a number's own figures are not the program's count.
  function ownWords(i) {
    const { own } = roundingOf(i);
    return own >= 0 && own !== answers.counts[i] ? ` as typed, ${grouped.format(own)} as a number` : "";
  }
  function roundedText(i) {
    const { rounded, outOfRange } = roundingOf(i);
    return rounded ?? (outOfRange ? "exponent out of range" : "not a number");
  }
  function answerWords(i) {
    const words = `${tokenName(i)}: ${figures(answers.counts[i])}`;
    if (roundTo === 0) return words;
    return `${words}${ownWords(i)}; ${roundedWords()}: ${roundedText(i)}`;
  }

  // The token's text up to `bytes` of it, its significant characters in <mark>: a character
  // is significant when its bytes are (all of a character's bytes are, or none: only '0'
  // and '.' can be left out, and they are one byte each). With `saysMore`, a token cut
  // short says how much more it has.
  function markedToken(i, bytes, saysMore) {
    const token = document.createElement("span");
    token.className = "token";
    const start = answers.starts[i];
    const end = answers.ends[i];
    const cut = cutAt(start, end, bytes);
    let runStart = start;
    let runMarked = false;
    const addRun = (runEnd) => {
      if (runEnd === runStart) return;
      const text = decoder.decode(answers.bytes.subarray(runStart, runEnd));
      if (runMarked) {
        const mark = document.createElement("mark");
        mark.textContent = text;
        token.append(mark);
      } else {
        token.append(text);
      }
    };
    for (let at = start; at < cut;) {
      const next = characterEnd(at, cut);
      let marked = false;
      for (let byte = at; byte < next; ++byte) marked ||= isSignificant(answers.reasons[byte]);
      if (marked !== runMarked) {
        addRun(at);
        runStart = at;
        runMarked = marked;
      }
      at = next;
    }
    addRun(cut);
    if (saysMore && cut < end) {
      const rest = document.createElement("span");
      rest.className = "more-bytes";
      rest.textContent = ` … and ${many(end - cut, "byte")} more`;
      token.append(rest);
    }
    return token;
  }

  function countElement(i) {
    const count = document.createElement("span");
    count.className = "count";
    count.textContent = String(answers.counts[i]);
    if (roundTo === 0) return count;
    // With rounding, a number's own figures beside the count where they differ.
    const both = document.createElement("span");
    both.className = "figures";
    const own = document.createElement("span");
    own.className = "own";
    own.textContent = ownWords(i);
    both.append(count, own);
    return both;
  }

  function roundedElement(i) {
    const rounded = document.createElement("span");
    rounded.className = roundingOf(i).rounded === null ? "rounded no-rounding" : "rounded";
    rounded.textContent = roundedText(i);
    return rounded;
  }

  // --- the list: only the rows in sight (and a few beyond) are made

  function rowElement(i, top) {
    const row = document.createElement("div");
    row.className = "row";
    row.id = `answer-${i}`;
    row.setAttribute("role", "option");
    row.dataset.index = String(i);
    row.dataset.count = String(answers.counts[i]);
    row.style.top = `${top}px`;
    row.setAttribute("aria-label", answerWords(i));
    row.setAttribute("aria-posinset", String(i + 1));
    row.setAttribute("aria-setsize", String(total()));
    row.setAttribute("aria-selected", String(i === chosen));
    row.append(markedToken(i, rowBytes, false), countElement(i));
    if (roundTo > 0) row.append(roundedElement(i));
    return row;
  }

  // How the list's height stands for its rows: the rows' full height, the height made,
  // and the height of one row.
  function listHeights() {
    const row = rowProbe.getBoundingClientRect().height;
    const full = total() * row;
    return { row, full, made: Math.min(full, tallestList) };
  }
  // Where the top of the view lies in the rows' full height, from the scroll, and back.
  function fullTopOf(scrollTop, { full, made }, view) {
    return made > view ? scrollTop * (full - view) / (made - view) : 0;
  }
  function scrollTopOf(fullTop, { full, made }, view) {
    return full > view ? fullTop * (made - view) / (full - view) : 0;
  }

  // Makes the list as tall as its rows (or as tall as it may be).
  function sizeList() {
    const heights = listHeights();
    rowsBox.style.height = `${heights.made}px`;
    return heights;
  }

  function showRows() {
    rowsPending = false;
    const heights = sizeList();
    const view = list.clientHeight;
    const scrollTop = Math.min(list.scrollTop, Math.max(0, heights.made - view));
    const fullTop = fullTopOf(scrollTop, heights, view);
    const first = Math.max(0, Math.floor(fullTop / heights.row) - rowsBeyond);
    const last = Math.min(total(), Math.ceil((fullTop + view) / heights.row) + rowsBeyond);
    const place = (i) => scrollTop + i * heights.row - fullTop;
    const rows = [];
    // The chosen row is always made, in sight or not: the list names it as its choice.
    if (chosen >= 0 && chosen < first) rows.push(rowElement(chosen, place(chosen)));
    for (let i = first; i < last; ++i) rows.push(rowElement(i, place(i)));
    if (chosen >= last) rows.push(rowElement(chosen, place(chosen)));
    rowsBox.replaceChildren(...rows);
  }

  function showRowsSoon() {
    if (rowsPending) return;
    rowsPending = true;
    requestAnimationFrame(showRows);
  }

  function scrollToChosen() {
    const heights = sizeList();
    const view = list.clientHeight;
    const fullTop = fullTopOf(list.scrollTop, heights, view);
    const rowTop = chosen * heights.row;
    let wanted = fullTop;
    if (rowTop < fullTop) wanted = rowTop;
    if (rowTop + heights.row > fullTop + view) wanted = rowTop + heights.row - view;
    if (wanted !== fullTop) list.scrollTop = scrollTopOf(wanted, heights, view);
  }

  // --- why the chosen answer counts as it does

  const invisible = /[\p{White_Space}\p{Cc}\p{Cf}]/u;
  const shownCharacter = (character) =>
    invisible.test(character)
      ? `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`
      : character;
  // The engine's reasons in words.
  const reasonWords = {
    [Reason.DIGIT]: (character) => (character === "0" ? "a zero after the first figure" : "a digit"),
    [Reason.OTHER]: (character) =>
      (character === "." ? "a point after the first: counted as typed"
                         : "not a digit: counted as typed"),
    [Reason.LEADING_ZERO]: () => "a leading zero",
    [Reason.ZERO_AFTER_POINT]: () => "a zero after the point, before the first figure",
    [Reason.TRAILING_ZERO]: () => "a trailing zero of a whole number",
    [Reason.POINT]: () => "the first point",
  };

  function explain() {
    why.hidden = chosen < 0;
    if (chosen < 0) return;
    const start = answers.starts[chosen];
    const end = answers.ends[chosen];
    const { reasons } = answers;
    whyHeading.textContent = `Why ${tokenName(chosen)} has ${figures(answers.counts[chosen])}`;
    why.querySelector(".why-token").replaceChildren(markedToken(chosen, shownBytes, true));

    const rows = [];
    let at = start;
    for (; at < end && rows.length < explainedCharacters; at = characterEnd(at, end)) {
      const next = characterEnd(at, end);
      const character = decoder.decode(answers.bytes.subarray(at, next));
      let counted = 0;
      for (let byte = at; byte < next; ++byte) {
        if (isSignificant(reasons[byte])) ++counted;
      }
      const row = document.createElement("tr");
      const cells = [document.createElement("td"), document.createElement("td")];
      const shown = document.createElement(counted > 0 ? "mark" : "span");
      shown.textContent = shownCharacter(character);
      cells[0].append(shown);
      const verdict = counted === 0 ? "does not count"
                                    : next - at > 1 ? `counts ${counted}, one for each byte` : "counts";
      cells[1].textContent = `${verdict}: ${reasonWords[reasons[at]](character)}`;
      row.append(...cells);
      rows.push(row);
    }
    why.querySelector("tbody").replaceChildren(...rows);
    let more = 0;
    for (; at < end; at = characterEnd(at, end)) ++more;
    const moreNote = why.querySelector(".why-more");
    moreNote.hidden = more === 0;
    moreNote.textContent = `… and ${many(more, "more character")}, not listed.`;

    // The characters that count only because every character counts as typed.
    const others = new Set();
    for (let byte = start; byte < end && others.size <= 8; byte = characterEnd(byte, end)) {
      if (reasons[byte] === Reason.OTHER) {
        others.add(shownCharacter(decoder.decode(answers.bytes.subarray(byte, characterEnd(byte, end)))));
      }
    }
    const note = why.querySelector(".why-note");
    note.hidden = others.size === 0;
    if (others.size > 0) {
      const named = Array.from(others).slice(0, 8);
      const codes = named.map((character) => {
        const code = document.createElement("code");
        code.textContent = character;
        return code;
      });
      note.replaceChildren("Counted as typed: ");
      codes.forEach((code, i) => note.append(...(i === 0 ? [] : [", "]), code));
      note.append(`${others.size > 8 ? " and more" : ""}. The program counts every character ` +
                  "as typed, not only the digits; a textbook counts the figures alone.");
    }
  }

  // How the chosen answer is rounded, step by step, from the engine's account of it.
  const placeNames = { [-1]: "tenths", [-2]: "hundredths", [-3]: "thousandths" };
  const placeName = (place) => placeNames[place] ?? `10^${place}`;
  const plural = (count, what) => `${grouped.format(count)} ${what}${count === 1 ? "" : "s"}`;

  function roundingSteps(token, own, how) {
    const asked = plural(roundTo, "figure");
    const steps = [];
    if (how.form === "zero") return ["A zero has no figures to keep: it is written as it was."];
    if (how.outcome === "allKept") {
      steps.push(`It has ${plural(own, "figure")}, all of them kept` +
                 (how.added > 0 ? `, and ${plural(how.added, "zero")} added to make ${asked}.` : "."));
    } else {
      steps.push(`The ${asked} kept start at its first digit that is not a zero: ` +
                 `${token.slice(how.first, how.decider)}.`);
      const decider = `The next digit, ${token[how.decider]}, decides: `;
      steps.push(decider + {
        down: "with the digits after it, it is less than half of the last figure kept, so the " +
              "figures kept stay as they are.",
        up: "with the digits after it, it is more than half of the last figure kept, so that " +
            "figure goes up by one.",
        tieUp: "with the digits after it, it is exactly half: a tie, which goes away from zero, " +
               "so the last figure kept goes up by one.",
        tieDown: "with the digits after it, it is exactly half: a tie, which goes to the even " +
                 "digit, and the last figure kept is even, so it stays.",
        newDigit: "with the digits after it, it is half or more of the last figure kept, so that " +
                  "figure goes up by one.",
      }[how.outcome]);
      if (how.outcome === "newDigit") {
        steps.push(`Every figure kept is a 9: the carry goes through ${plural(how.carried, "nine")}, ` +
                   "each now a 0, into a new first digit, 1, and the figures end a place higher.");
      } else if (how.carried > 0) {
        steps.push(`The carry goes back through ${plural(how.carried, "nine")}, each now a 0.`);
      }
    }
    steps.push({
      fraction: `Written down to the ${placeName(how.place)}, after a point: there every figure ` +
                "counts, trailing zeros too.",
      whole: "Written as a whole number: its last figure is at the ones, and is not a zero.",
      point: `Written with a point after it, ${how.rounded}: its last figure is a zero at the ` +
             "ones, which a whole number does not count; the point makes it count.",
      zeros: `Written with ${plural(how.place, "zero")} after its figures, to hold their places: ` +
             `a whole number's trailing zeros do not count, so it still has ${asked}.`,
      exponent: `Written in scientific form, ${how.rounded}: its last figure is a zero above the ` +
                "ones. Written out, a whole number's trailing zeros would not count, and with a " +
                "point every zero would: only an exponent shows exactly these figures.",
      scientific: "Written in scientific form, as it was given with an exponent: one digit " +
                  "before the point, then the rest, then the exponent.",
    }[how.form]);
    return steps;
  }

  function explainRounding() {
    whyRound.hidden = roundTo === 0 || chosen < 0;
    if (whyRound.hidden) return;
    const heading = whyRound.querySelector("h4");
    const { own, rounded, outOfRange } = roundingOf(chosen);
    const token = tokenText(chosen);
    const items = [];
    if (rounded === null) {
      heading.textContent = `${tokenName(chosen)} is not rounded`;
      items.push(outOfRange
        ? "Its exponent, rounded, would be past the largest the engine holds (18 digits)."
        : "It is not a number: a number is an optional sign, digits with an optional point, " +
          "then an optional exponent (e or E, an optional sign, digits).");
    } else {
      heading.textContent = `${tokenName(chosen)} ${roundedWords()}: ${rounded}`;
      if (own !== answers.counts[chosen]) {
        items.push(`As typed, it has ${figures(answers.counts[chosen])}; as a number, ` +
                   `${plural(own, "figure")}: those of its digits before any exponent, without ` +
                   "its sign, which rounding keeps.");
      }
      items.push(...roundingSteps(token, own, explainRound(token, roundTo)));
    }
    whyRound.querySelector(".why-steps").replaceChildren(...items.map((text) => {
      const item = document.createElement("li");
      item.textContent = text;
      return item;
    }));
  }

  // With `reveal` (an answer chosen in the list), the page scrolls to bring its explanation
  // into view, as on a phone it lies below the list; an answer chosen by the cursor in the
  // box leaves the page where it is, and the box with it.
  function choose(i, { scroll = true, reveal = false } = {}) {
    chosen = i;
    if (chosen >= 0) {
      list.setAttribute("aria-activedescendant", `answer-${chosen}`);
      if (scroll) scrollToChosen();
    } else {
      list.removeAttribute("aria-activedescendant");
    }
    showRows();
    explain();
    explainRounding();
    if (reveal && chosen >= 0) why.scrollIntoView({ block: "nearest" });
  }

  // --- following the cursor in the box

  // The answer at the box's cursor (or the last before it), in a text answered with the
  // cursor at `caret` (UTF-16 units); -1 when there is none.
  function answerAt(caret) {
    const count = total();
    if (count === 0) return -1;
    const ascii = answers.bytes.length === answeredText.length;
    const byte = ascii ? caret : encoder.encode(answeredText.slice(0, caret)).length;
    let low = 0;
    let high = count;
    while (low < high) {  // the first answer that ends at the cursor or after it
      const middle = (low + high) >>> 1;
      if (answers.ends[middle] < byte) low = middle + 1; else high = middle;
    }
    if (low < count && answers.starts[low] <= byte) return low;
    return Math.max(0, low - 1);
  }

  function announceSoon() {
    clearTimeout(announceTimer);
    announceTimer = setTimeout(() => {
      announcement.textContent = chosen < 0 ? "" : answerWords(chosen);
    }, announceAfter);
  }

  function followCursor(caret = numbers.selectionEnd) {
    const i = answerAt(caret);
    if (i !== chosen) choose(i);
    if (document.activeElement === numbers) announceSoon();
  }

  // --- answering

  function describe() {
    const count = total();
    let text = count === 0 ? "No numbers yet." : `${many(count, "number")} answered.`;
    if (answers.taken < answers.bytes.length) {
      text += " The text stops at a NUL byte, as the program's input does: nothing after it" +
              " is answered.";
    }
    summary.textContent = text;
  }

  // The column of numbers as wide as the longest of them, up to a point.
  function sizeColumns() {
    let widest = 0;
    for (let i = 0; i < total() && widest < 24; ++i) {
      widest = Math.max(widest, answers.ends[i] - answers.starts[i]);
    }
    list.parentElement.style.setProperty("--number-width", `${Math.max(6, Math.min(24, widest))}ch`);
  }

  function answer(text, caret = numbers.selectionEnd) {
    answerPending = false;
    if (answers !== null && text === answeredText) return;
    answeredText = text;
    const bytes = encoder.encode(text);
    answers = { bytes, ...explainAll(bytes) };
    roundings = new Map();
    done.textContent = "";
    const some = total() > 0;
    list.hidden = !some;
    listHead.hidden = !some;
    save.disabled = !some;
    copy.disabled = !some;
    describe();
    sizeColumns();
    chosen = -1;
    followCursor(caret);
    if (chosen < 0) choose(-1);
  }

  // Typing faster than the answers come is answered once for all the keys in between.
  function answerSoon() {
    if (answerPending) return;
    answerPending = true;
    requestAnimationFrame(() => answer(numbers.value));
  }

  // --- a long paste

  // Shows the box's cursor: the box does not scroll to it by itself when its text is set.
  function revealCursor() {
    numbers.blur();
    numbers.focus();
  }

  // Puts `text` into the box in place of its characters `from` to `to`, answered first:
  // the browser's own paste of a long text, and the box taking it in, each take seconds.
  // `then` runs once the box holds it.
  function replaceAtOnce(text, from, to, selectMode, then) {
    const value = numbers.value;
    answer(value.slice(0, from) + text + value.slice(to), from + text.length);
    boxNote.textContent = `Putting ${many(text.length, "character")} into the box…`;
    requestAnimationFrame(() => setTimeout(() => {
      numbers.setRangeText(text, from, to, selectMode);
      revealCursor();
      then();
      answerSoon();
    }));
  }

  function pasteAtOnce(event) {
    let text = event.clipboardData.getData("text/plain");
    if (text.length < longPaste) return;
    event.preventDefault();
    text = text.replace(/\r\n?/g, "\n");  // as the box takes line ends
    const { selectionStart: from, selectionEnd: to, value } = numbers;
    replaceAtOnce(text, from, to, "end", () => {
      pasted = { from, text, replaced: value.slice(from, to), before: value, after: numbers.value };
      boxNote.textContent = `Pasted ${many(text.length, "character")}. ` +
                            "Undo (Ctrl+Z) takes the paste out again.";
    });
  }

  // Undo and redo of a long paste, while the box holds what it left (or what was there
  // before it): the browser keeps no record of it.
  function undoPaste() {
    if (pasted === null || numbers.value !== pasted.after) return false;
    const { from, text, replaced } = pasted;
    replaceAtOnce(replaced, from, from + text.length, "select", () => {
      boxNote.textContent = "The paste is taken out. Redo (Ctrl+Y) puts it back.";
    });
    return true;
  }
  function redoPaste() {
    if (pasted === null || numbers.value !== pasted.before) return false;
    const { from, text, replaced } = pasted;
    replaceAtOnce(text, from, from + replaced.length, "end", () => {
      boxNote.textContent = "The paste is back. Undo (Ctrl+Z) takes it out again.";
    });
    return true;
  }

  numbers.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    const key = event.key.toLowerCase();
    const undo = key === "z" && !event.shiftKey;
    const redo = key === "y" || (key === "z" && event.shiftKey);
    if ((undo && undoPaste()) || (redo && redoPaste())) event.preventDefault();
  });
  numbers.addEventListener("beforeinput", (event) => {
    if ((event.inputType === "historyUndo" && undoPaste()) ||
        (event.inputType === "historyRedo" && redoPaste())) {
      event.preventDefault();
    }
  });
  numbers.addEventListener("paste", pasteAtOnce);
  numbers.addEventListener("input", () => {
    boxNote.textContent = "";
    answerSoon();
  });
  document.addEventListener("selectionchange", () => {
    if (document.activeElement === numbers && answers !== null && !answerPending) followCursor();
  });

  // --- the list, by keyboard and pointer

  list.addEventListener("scroll", showRowsSoon);
  new ResizeObserver(showRowsSoon).observe(list);
  list.addEventListener("click", (event) => {
    const row = event.target.closest(".row");
    if (row !== null) choose(Number(row.dataset.index), { reveal: true });
  });
  list.addEventListener("focus", () => {
    if (chosen < 0 && total() > 0) choose(0);
  });
  list.addEventListener("keydown", (event) => {
    const count = total();
    if (count === 0 || event.altKey || event.ctrlKey || event.metaKey) return;
    const page = Math.max(1, Math.floor(list.clientHeight / listHeights().row) - 1);
    const moves = {
      ArrowDown: chosen + 1, ArrowUp: chosen - 1, PageDown: chosen + page,
      PageUp: chosen - page, Home: 0, End: count - 1,
    };
    if (event.key in moves) {
      event.preventDefault();
      choose(Math.min(count - 1, Math.max(0, moves[event.key])), { reveal: true });
    } else if (event.key === "Enter") {
      event.preventDefault();
      whyHeading.focus();
    }
  });

  // --- results out: saved, copied, printed

  // The rounding of every answer from `from` on, a column at a time from the engine: an
  // empty cell where one is not a number, or its exponent out of range.
  function roundedColumn(tokens) {
    try {
      return roundEach(tokens, roundTo).map((rounded) => rounded ?? "");
    } catch {
      return tokens.map((token) => {
        try {
          return round(token, roundTo);
        } catch {
          return "";
        }
      });
    }
  }

  // Each number with its count, and with rounding its rounded text, tab-separated, under a
  // header line that names the columns.
  function resultsText() {
    const lines = [roundTo === 0 ? "number\tsignificant figures\n"
                                 : `number\tsignificant figures\t${roundedWords()}\n`];
    const column = 10_000;
    for (let from = 0; from < total(); from += column) {
      const tokens = [];
      for (let i = from; i < Math.min(total(), from + column); ++i) tokens.push(tokenText(i));
      const rounded = roundTo === 0 ? null : roundedColumn(tokens);
      tokens.forEach((token, i) => {
        lines.push(rounded === null ? `${token}\t${answers.counts[from + i]}\n`
                                    : `${token}\t${answers.counts[from + i]}\t${rounded[i]}\n`);
      });
    }
    return lines.join("");
  }

  save.addEventListener("click", () => {
    if (savedFile !== null) URL.revokeObjectURL(savedFile);
    savedFile = URL.createObjectURL(new Blob([resultsText()], { type: "text/tab-separated-values" }));
    const link = document.createElement("a");
    link.href = savedFile;
    link.download = "significant-figures.tsv";
    link.click();
    done.textContent = `Saved ${many(total(), "answer")} as significant-figures.tsv.`;
  });

  copy.addEventListener("click", async () => {
    const text = resultsText();
    const count = total();
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Where the clipboard cannot be written to directly, as a selection is copied.
      const scratch = document.createElement("textarea");
      scratch.value = text;
      scratch.className = "visually-hidden";
      document.body.append(scratch);
      scratch.select();
      const copied = document.execCommand("copy");
      scratch.remove();
      copy.focus();
      if (!copied) {
        done.textContent = "The answers could not be copied: use Save instead.";
        return;
      }
    }
    done.textContent = `Copied ${many(count, "answer")}, tab-separated.`;
  });

  // On paper every answer is listed, not only the rows in sight.
  addEventListener("beforeprint", () => {
    const items = document.createDocumentFragment();
    for (let i = 0; i < total(); ++i) {
      const item = document.createElement("li");
      item.append(markedToken(i, shownBytes, true), countElement(i));
      items.append(item);
    }
    printed.replaceChildren(items);
  });
  addEventListener("afterprint", () => printed.replaceChildren());

  // --- rounding: every answer to the figures asked for, as they are typed

  function takeRoundTo() {
    const text = roundField.value.trim();
    const asked = Number(text);
    let note = "";
    if (roundField.validity.badInput || (text !== "" && (!Number.isSafeInteger(asked) || asked < 1))) {
      note = "Round to takes a whole number of figures, 1 or more: nothing is rounded.";
    }
    const wanted = note === "" && text !== "" ? asked : 0;
    if (wanted !== roundTo) {
      roundTo = wanted;
      roundings = new Map();
      list.parentElement.classList.toggle("rounding", roundTo > 0);
      roundedHead.hidden = roundTo === 0;
      roundedHead.textContent = roundTo === 0 ? "" : `R${roundedWords().slice(1)}`;
      if (answers !== null) {
        showRows();
        explainRounding();
        if (chosen >= 0) list.setAttribute("aria-activedescendant", `answer-${chosen}`);
      }
      if (note === "") {
        note = roundTo === 0 ? "No rounding." : `Every answer is ${roundedWords()}.`;
      }
    }
    roundNote.textContent = note;
  }
  roundField.addEventListener("input", takeRoundTo);

  // Whatever was typed before the page was ready.
  takeRoundTo();
  answerSoon();
})();

"use strict";
// The page: hands what is typed to the counter, built to WebAssembly, and shows its
// answers. No rule of the counting is here: where each token lies, its count and which of
// its bytes are significant all come from the counter.

(() => {
  const rowsAtOnce = 1000;
  // A token longer than this is shown in part (its count is always the whole token's).
  const shownBytes = 4096;
  // A paste this long (in UTF-16 units) is put in by the page itself.
  const longPaste = 100_000;

  const numbers = document.getElementById("numbers");
  const summary = document.getElementById("summary");
  const list = document.getElementById("answers");
  const save = document.getElementById("save");
  const more = document.getElementById("more");
  const decoder = new TextDecoder();
  const grouped = new Intl.NumberFormat("en");

  let engine = null;
  let answers = null;
  let answeredText = "";
  let shown = 0;
  let answerPending = false;
  let savedFile = null;

  // UTF-8 continuation bytes belong to the character before them.
  const startsACharacter = (byte) => (byte & 0xc0) !== 0x80;

  // The token's text, its significant characters in <mark>: a character is significant
  // when its bytes are (all of a character's bytes are, or none: only '0' and '.' can be
  // left out, and they are one byte each).
  function tokenElement(start, end) {
    const token = document.createElement("span");
    token.className = "token";
    let cut = Math.min(end, start + shownBytes);
    while (cut < end && !startsACharacter(answers.bytes[cut])) --cut;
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
    for (let at = start; at < cut; ) {
      let next = at + 1;
      while (next < cut && !startsACharacter(answers.bytes[next])) ++next;
      let marked = false;
      for (let byte = at; byte < next; ++byte) marked ||= answers.isSignificant(byte);
      if (marked !== runMarked) {
        addRun(at);
        runStart = at;
        runMarked = marked;
      }
      at = next;
    }
    addRun(cut);
    if (cut < end) {
      const rest = document.createElement("span");
      rest.className = "more-bytes";
      rest.textContent = ` … and ${grouped.format(end - cut)} bytes more`;
      token.append(rest);
    }
    return token;
  }

  // Shows the answers up to `upTo` as rows; returns the first row added.
  function showRows(upTo) {
    const rows = document.createDocumentFragment();
    for (; shown < upTo; ++shown) {
      const row = document.createElement("li");
      const count = String(answers.counts[shown]);
      row.dataset.count = count;
      const countElement = document.createElement("span");
      countElement.className = "count";
      countElement.textContent = count;
      row.append(tokenElement(answers.starts[shown], answers.ends[shown]), countElement);
      rows.append(row);
    }
    const first = rows.firstChild;
    list.append(rows);
    const left = answers.counts.length - shown;
    more.hidden = left === 0;
    more.textContent = `Show ${grouped.format(Math.min(left, rowsAtOnce))} more`;
    return first;
  }

  function describe() {
    const total = answers.counts.length;
    let text = total === 0 ? "No numbers yet."
                           : `${grouped.format(total)} number${total === 1 ? "" : "s"} answered`;
    if (total > shown) text += `; the first ${grouped.format(shown)} are shown`;
    if (total > 0) text += ".";
    if (answers.answered < answers.bytes.length) {
      text += " The text stops at a NUL byte, as the program's input does: nothing after it" +
              " is answered.";
    }
    summary.textContent = text;
  }

  function answer(text) {
    answerPending = false;
    if (answers !== null && text === answeredText) return;
    answeredText = text;
    answers = engine.answerText(text);
    shown = 0;
    list.replaceChildren();
    showRows(Math.min(answers.counts.length, rowsAtOnce));
    describe();
    save.disabled = answers.counts.length === 0;
  }

  // Typing faster than the answers come is answered once for all the keys in between.
  function answerSoon() {
    if (engine === null || answerPending) return;
    answerPending = true;
    requestAnimationFrame(() => answer(numbers.value));
  }

  // The browser's own paste of a long text takes many seconds (it is edited in line by
  // line): a long text is answered at once instead, and put into the box as a whole once
  // its answers are shown. Ctrl+Z does not take it out again.
  function pasteAtOnce(event) {
    let text = event.clipboardData.getData("text/plain");
    if (engine === null || text.length < longPaste) return;
    event.preventDefault();
    text = text.replace(/\r\n?/g, "\n");  // as the box takes line ends
    const {selectionStart, selectionEnd, value} = numbers;
    answer(value.slice(0, selectionStart) + text + value.slice(selectionEnd));
    requestAnimationFrame(() => setTimeout(() => {
      numbers.setRangeText(text, numbers.selectionStart, numbers.selectionEnd, "end");
      answerSoon();
    }));
  }

  more.addEventListener("click", () => {
    const first = showRows(Math.min(answers.counts.length, shown + rowsAtOnce));
    describe();
    // With the last rows shown the button goes: the keyboard goes on from them.
    if (more.hidden) {
      first.tabIndex = -1;
      first.focus();
    }
  });

  // One count a line, as the program writes them.
  save.addEventListener("click", () => {
    const lines = Array.from(answers.counts, (count) => `${count}\n`).join("");
    if (savedFile !== null) URL.revokeObjectURL(savedFile);
    savedFile = URL.createObjectURL(new Blob([lines], {type: "text/plain"}));
    const link = document.createElement("a");
    link.href = savedFile;
    link.download = "counts.txt";
    link.click();
  });

  numbers.addEventListener("input", answerSoon);
  numbers.addEventListener("paste", pasteAtOnce);

  VelmoraEngine().then((ready) => {
    engine = ready;
    answerSoon();
  });
})();

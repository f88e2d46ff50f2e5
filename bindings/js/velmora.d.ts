/** Text to count: a string (counted on its UTF-8 bytes) or bytes, counted as they are. */
export type Text = string | ArrayBufferView | ArrayBuffer;

/** Why a character of a token counts or not (from explain). */
export declare const Reason: Readonly<{
  /** Counts: a digit, zeros between or after figures too. */
  DIGIT: 1;
  /** Counts: any other character, as typed: a sign, a letter, an exponent, a second point. */
  OTHER: 2;
  /** Does not count: a zero before the first figure. */
  LEADING_ZERO: 3;
  /** Does not count: a zero after the point and before the first figure, the part before
   * the point empty or zero. */
  ZERO_AFTER_POINT: 4;
  /** Does not count: a trailing zero of a whole number. */
  TRAILING_ZERO: 5;
  /** Does not count: the first point. */
  POINT: 6;
}>;
export type Reason = (typeof Reason)[keyof typeof Reason];
/** A reason by its name, as explain gives it: "DIGIT", "LEADING_ZERO"… */
export type ReasonName = keyof typeof Reason;

/** Every token of a text: where each starts and ends, and its count. */
export interface Places {
  /** Offsets in UTF-16 units of a string (text.slice(start, end) is the token), in bytes
   * otherwise. */
  starts: Float64Array;
  ends: Float64Array;
  counts: Int32Array;
}

/** Every token of a text with its place and count, and why each character counts or not. */
export interface Explained extends Places {
  /** Why each character of the text counts or not: a Reason for each UTF-16 unit of a string
   * (both units of a pair alike), for each byte otherwise; 0 for a separator, and for all
   * that was not counted. */
  reasons: Uint8Array;
  /** How much of the text was counted, in the units of starts and ends: all of it, or what
   * came before a NUL byte, which ends the text. */
  taken: number;
}

/** The engine's version, as people read it: "2.0.1 Beta". */
export declare const version: string;

/**
 * The number of significant figures in one token. Every character belongs to the token,
 * whitespace and NUL too.
 * @throws TypeError for anything but a string or bytes
 */
export declare function count(token: Text): number;

/**
 * The counts of every token of a text, split as the program splits its input: space, tab,
 * line feed, vertical tab, form feed and carriage return separate tokens, and a NUL byte
 * ends the text ("exit" is a token like any other). With `into`, the counts are written
 * there and the part of it they fill is returned.
 * @throws TypeError for anything but a string or bytes, or an `into` that is no Int32Array
 * @throws RangeError when the text has more tokens than `into` holds
 */
export declare function countAll(text: Text, options?: { into?: Int32Array }): Int32Array;

/** Every token of a text, with its place and its count. */
export declare function places(text: Text): Places;

/** Why each character of a token counts or not, by name ("LEADING_ZERO"): one for each
 * UTF-16 unit of a string (both units of a pair alike), for each byte otherwise. */
export declare function explain(token: Text): ReasonName[];

/**
 * Every token of a text, with its place and count, why each character of the text counts or
 * not, and how much of it was counted: places and explain for a whole text in one call. A
 * token longer than a mebibyte may be held whole while it is explained.
 * @throws TypeError for anything but a string or bytes
 */
export declare function explainAll(text: Text): Explained;

/** Whether a character with `reason` (a Reason or its name) is a significant figure. */
export declare function isSignificant(reason: number | ReasonName): boolean;

/** How a rounding takes a tie, by Intl.NumberFormat's names: away from zero ("halfExpand",
 * as schools teach, the default) or to the even digit ("halfEven"). */
export interface RoundOptions {
  roundingMode?: "halfExpand" | "halfEven";
}

/**
 * The figures of a number: its mantissa's (the part before any exponent), without its sign,
 * counted by count()'s rules: countNumber("-1.20E-3") is 3, where count() counts the text
 * as 7. A number is an optional sign, digits with an optional point, an optional exponent.
 * @throws TypeError for anything but a string
 * @throws SyntaxError for a string that is not a number
 */
export declare function countNumber(number: string): number;

/**
 * The number rounded exactly to `figures` figures, on its digits as typed, and written so
 * that its own figures are those, in the notation it was given, its sign as typed:
 * round("9.99", 2) is "10.", round("1204", 3) "1.20e3", round("4.567E-3", 2) "4.6E-3"; a
 * zero comes back unchanged. A tie goes away from zero, or to the even digit with
 * { roundingMode: "halfEven" }.
 * @throws TypeError for a number that is not a string, or figures that are not a number
 * @throws SyntaxError for a string that is not a number
 * @throws RangeError for figures that are not a whole number from 1 up, another
 * roundingMode, or an exponent out of range (past ±999999999999999999)
 */
export declare function round(number: string, figures: number, options?: RoundOptions): string;

/**
 * Each cell rounded as round() rounds it, in an array: null where a cell is not a number.
 * @throws TypeError for a cell that is not a string (naming it), or cells that are no iterable
 * @throws RangeError as round() does
 */
export declare function roundEach(cells: Iterable<string>, figures: number,
                                  options?: RoundOptions): (string | null)[];

/** How a rounding goes, step by step (from explainRound). Places in the number are offsets
 * in the string given. */
export interface RoundExplained {
  /** What round() gives. */
  rounded: string;
  /** The first figure kept: the number's first digit that is not a zero; -1 for a zero. */
  first: number;
  /** The first digit dropped, which decided the rounding; -1 when none was. */
  decider: number;
  /** The nines a carry turned to zeros. */
  carried: number;
  /** The zeros added past the number's own figures. */
  added: number;
  /** The power of ten of the last figure kept. */
  place: number;
  /** What the digits dropped did: nothing dropped, less than half, more than half, exactly
   * half raised (away from zero, or to the even digit), exactly half kept (the even digit),
   * or raised through every figure into a new first digit ("9.99" to 2). */
  outcome: "allKept" | "down" | "up" | "tieUp" | "tieDown" | "newDigit";
  /** How the rounding is written so that its own figures are those asked: digits down to a
   * place below the ones ("0.0046"), down to the ones ("1234"), with a point after a last
   * zero at the ones ("10."), with zeros after a last figure above the ones ("1200"), with
   * an exponent for a last zero above the ones ("1.20e3"), scientific as it was given
   * ("4.6E-3"), or a zero, unchanged. */
  form: "fraction" | "whole" | "point" | "zeros" | "exponent" | "scientific" | "zero";
}

/**
 * How round(number, figures, options) goes, for explaining it.
 * @throws as round() does
 */
export declare function explainRound(number: string, figures: number,
                                     options?: RoundOptions): RoundExplained;

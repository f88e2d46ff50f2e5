#!/usr/bin/env python3
"""The C library's calculating against an oracle of its own, through ctypes: random
expressions worked out by velmora_calculate and velmora_steps_create, both ways of ties,
against exact fractions (Python's fractions module) rounded by the rules of velmora.h as
they are written here, with the decimal module reading the numbers; each step's operation,
figures, place, deciding operand and texts; and random texts, against a reading of what
an expression is, for the error and the place of its fault.

Usage: calculating_test.py LIBRARY [--seed SEED] [--expressions COUNT]
"""
import argparse
import ctypes
import decimal
import fractions
import os
import random
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rounding_test import written  # noqa: E402  the written form of a number, as rounding has it

LARGEST_EXPONENT = 10**18 - 1
DEEPEST = 10000
OUT_OF_RANGE, MALFORMED, DIVISION_BY_ZERO, TOO_LARGE, TOO_DEEP = -3, -4, -5, -6, -7
TIES_TO_EVEN = 1
ADD, SUBTRACT, MULTIPLY, DIVIDE = 1, 2, 3, 4
LEFT, RIGHT, BOTH = 1, 2, 3
MORE = "\u2026"

OPERATORS = {b"+": ADD, b"-": SUBTRACT, b"*": MULTIPLY, b"/": DIVIDE,
             "\u00d7".encode(): MULTIPLY, "\u00b7".encode(): MULTIPLY,
             "\u00f7".encode(): DIVIDE, "\u2212".encode(): SUBTRACT}
SPACES = b" \t\n\v\f\r"
NUMBER = re.compile(rb"(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")


class Fault(Exception):
    def __init__(self, error, at):
        super().__init__(error, at)
        self.error, self.at = error, at


# --- reading: words, and the first thing wrong

MANTISSA = re.compile(rb"[0-9]+\.?[0-9]*|\.[0-9]+")
EXPONENT = re.compile(rb"[eE][+-]?[0-9]+")


def words(text):
    """Each word of `text` as (kind, start, end, bytes): kind a number, an operator (its
    operation), "(", ")", "end", or "wrong" with the byte where it goes wrong as its end."""
    at = 0
    while True:
        while at < len(text) and text[at] in SPACES:
            at += 1
        if at == len(text):
            yield ("end", at, at, b"")
            return
        for spelling, operation in OPERATORS.items():
            if text.startswith(spelling, at):
                yield (operation, at, at + len(spelling), spelling)
                at += len(spelling)
                break
        else:
            if text[at:at + 1] in (b"(", b")"):
                yield (text[at:at + 1].decode(), at, at + 1, text[at:at + 1])
                at += 1
                continue
            if text[at:at + 1] not in b"0123456789.":
                yield ("wrong", at, at, b"")
                return
            mantissa = MANTISSA.match(text, at)
            if mantissa is None:
                yield ("wrong", at, at + 1, b"")  # a point with no digit after it
                return
            end = mantissa.end()
            if text[end:end + 1] == b".":
                yield ("wrong", at, end, b"")  # a second point
                return
            if text[end:end + 1] in (b"e", b"E"):
                exponent = EXPONENT.match(text, end)
                if exponent is None:
                    after = end + 1 + (text[end + 1:end + 2] in (b"+", b"-"))
                    yield ("wrong", at, after, b"")
                    return
                end = exponent.end()
            yield ("number", at, end, text[at:end])
            at = end


def check(text):
    """Raises the first thing wrong with `text` as an expression, in its order."""
    operand_next, sign_allowed, depth = True, True, 0
    for kind, start, end, spelling in words(text):
        if operand_next:
            if kind in (ADD, SUBTRACT) and sign_allowed:
                sign_allowed = False
            elif kind == "(":
                depth += 1
                if depth > DEEPEST:
                    raise Fault(TOO_DEEP, start)
                sign_allowed = True
            elif kind == "number":
                exponent = re.search(rb"[eE]([+-]?[0-9]+)$", spelling)
                if exponent and abs(int(exponent[1])) > LARGEST_EXPONENT:
                    raise Fault(OUT_OF_RANGE, start)
                operand_next = False
            else:
                raise Fault(MALFORMED, end if kind == "wrong" else start)
        elif kind in (ADD, SUBTRACT, MULTIPLY, DIVIDE):
            operand_next, sign_allowed = True, True
        elif kind == ")" and depth > 0:
            depth -= 1
        elif kind == "end" and depth == 0:
            return
        else:
            raise Fault(MALFORMED, start)


# --- numbers, their figures and places

def counted(mantissa):
    """The figures of a mantissa by the counting rules."""
    if "." not in mantissa:
        return len(mantissa.strip("0"))
    whole, fraction = mantissa.split(".", 1)
    if whole.strip("0"):
        return len(whole.lstrip("0")) + len(fraction)
    return len(fraction.lstrip("0"))


def first_place(value):
    """The power of ten of the first digit of a fraction that is not zero."""
    value = abs(value)
    power = len(str(value.numerator)) - len(str(value.denominator))
    while fractions.Fraction(10) ** power > value:
        power -= 1
    while fractions.Fraction(10) ** (power + 1) <= value:
        power += 1
    return power


class Value:
    """A value as the rules see it: exact, with its figures and place, and how it keeps
    them: "own" (a number), "place" (+ -) or "figures" (* /)."""

    def __init__(self, exact, figures, place, kept, text=None):
        self.exact, self.figures, self.place, self.kept = exact, figures, place, kept
        self.text = text  # a number's bytes as typed


def number_value(spelling):
    number = decimal.Decimal(spelling.decode())
    mantissa = re.split(rb"[eE]", spelling)[0].decode()
    figures = counted(mantissa)
    exact = fractions.Fraction(number)
    if exact == 0:
        place = number.as_tuple().exponent
    else:
        place = first_place(exact) - figures + 1
    return Value(exact, figures, place, "own", spelling)


# --- rounding and writing

def round_at(value, place, even):
    """|value| rounded to a whole number of 10^place: the digits, the power of the last."""
    scaled = abs(value) / fractions.Fraction(10) ** place
    whole, rest = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * rest
    if twice > scaled.denominator or (twice == scaled.denominator and (not even or whole % 2)):
        whole += 1
    return whole


def rounded_parts(value, even):
    """The figures kept of a value and the power of ten of the last, or None for a zero
    (at its place)."""
    if value.kept == "figures" and value.figures == 0:
        return None, 0
    if value.exact == 0:
        return None, value.place
    if value.kept == "place":
        whole = round_at(value.exact, value.place, even)
        return (str(whole), value.place) if whole else (None, value.place)
    figures = value.figures
    place = first_place(value.exact) - figures + 1
    whole = round_at(value.exact, place, even)
    if len(str(whole)) > figures:  # a carry into a new digit
        whole //= 10
        place += 1
    return str(whole), place


def zero_written(place, letter):
    if place < 0:
        return "0." + "0" * -place
    return "0" if place == 0 else f"0{letter or 'e'}{place}"


def answer_of(value, even, letter):
    digits, place = rounded_parts(value, even)
    if digits is None:
        return zero_written(place, letter)
    sign = "-" if value.exact < 0 else ""
    text = written(sign, digits, place, letter)
    return text if isinstance(text, int) else text.decode()


def shown(negative, digits, first, last, cut, letter):
    """A step's text of digits from 10^first to 10^last, as velmora.h says."""
    sign = "-" if negative else ""
    more = MORE if cut else ""
    if letter or first >= 100 or last <= -100 or (cut and last > 0):
        mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return f"{sign}{mantissa}{more}{letter or 'e'}{first}"
    if last >= 0:
        return f"{sign}{digits}{'0' * last}{more}"
    if first >= 0:
        return f"{sign}{digits[:first + 1]}.{digits[first + 1:]}{more}"
    return f"{sign}0.{'0' * (-first - 1)}{digits}{more}"


def exact_text(value, letter):
    if value.exact == 0:
        return "0"
    first = first_place(value.exact)
    down = min(max(value.place - 6, first - 99), first)
    scaled = abs(value.exact) / fractions.Fraction(10) ** down
    whole, rest = divmod(scaled.numerator, scaled.denominator)
    digits, last = str(whole), down
    if not rest:
        kept = digits.rstrip("0")
        last += len(digits) - len(kept)
        digits = kept
    return shown(value.exact < 0, digits, first, last, bool(rest), letter)


def rounded_text(value, even, letter):
    if value.exact != 0 and first_place(value.exact) - value.place + 1 > 100:
        # The exact value's first 100 figures, then more.
        first = first_place(value.exact)
        scaled = abs(value.exact) / fractions.Fraction(10) ** (first - 99)
        digits = str(scaled.numerator // scaled.denominator)
        return shown(value.exact < 0, digits, first, first - 99, True, letter)
    digits, place = rounded_parts(value, even)
    if digits is None:
        if -100 < place < 100:
            return zero_written(place, letter)
        return f"0{letter or 'e'}{place}"
    first = place + len(digits) - 1
    sign = "-" if value.exact < 0 else ""
    if not letter and first < 100 and place > -100:
        return written(sign, digits, place, None).decode()
    return shown(value.exact < 0, digits, first, place, False, letter or "e")


# --- working out

def operand_text(value):
    if value.kept == "own":
        return ("-" if value.exact < 0 else "") + value.text.decode()
    return value.text


def apply(operation, left, right, even, letter, steps):
    product = operation in (MULTIPLY, DIVIDE)
    step = {"operation": operation, "left": operand_text(left), "right": operand_text(right),
            "left_figures": left.figures, "right_figures": right.figures,
            "left_place": left.place, "right_place": right.place}
    if product:
        a, b = left.figures, right.figures
        step["decided_by"] = BOTH if a == b else LEFT if a < b else RIGHT
        figures = min(a, b)
        if operation == DIVIDE and b == 0:
            raise Fault(DIVISION_BY_ZERO, None)
        if figures == 0:
            exact = fractions.Fraction(0)
        else:
            exact = left.exact * right.exact if operation == MULTIPLY else left.exact / right.exact
        place = 0 if exact == 0 else first_place(exact) - figures + 1
        result = Value(exact, figures, place, "figures")
    else:
        a, b = left.place, right.place
        step["decided_by"] = BOTH if a == b else LEFT if a > b else RIGHT
        place = max(a, b)
        exact = left.exact + right.exact if operation == ADD else left.exact - right.exact
        figures = 0 if exact == 0 or first_place(exact) < place else first_place(exact) - place + 1
        result = Value(exact, figures, place, "place")
    if exact != 0 and abs(first_place(exact)) > LARGEST_EXPONENT:
        raise Fault(OUT_OF_RANGE, None)
    step.update(figures=result.figures, place=result.place, exact=exact_text(result, letter),
                rounded=rounded_text(result, even, letter))
    result.text = step["exact"]
    steps.append(step)
    return result


def calculate(text, even):
    """The answer and the steps of `text`, or Fault."""
    check(text)
    letter = None
    for kind, _, _, spelling in words(text):
        exponent = re.search(rb"[eE]", spelling) if kind == "number" else None
        if exponent:
            letter = exponent[0].decode()
            break
    tokens = list(words(text))
    steps = []
    position = 0

    def operand():
        nonlocal position
        kind, start, _, spelling = tokens[position]
        position += 1
        if kind in (ADD, SUBTRACT):
            value = operand()
            if kind == SUBTRACT:
                value.exact = -value.exact
                if value.kept != "own":
                    value.text = value.text[1:] if value.text.startswith("-") else \
                        value.text if value.text == "0" else "-" + value.text
            return value
        if kind == "(":
            value = expression()
            position += 1
            return value
        return number_value(spelling)

    def term():
        nonlocal position
        value = operand()
        while tokens[position][0] in (MULTIPLY, DIVIDE):
            kind, start = tokens[position][:2]
            position += 1
            right = operand()
            value = applied(kind, value, right, start)
        return value

    def expression():
        nonlocal position
        value = term()
        while tokens[position][0] in (ADD, SUBTRACT):
            kind, start = tokens[position][:2]
            position += 1
            right = term()
            value = applied(kind, value, right, start)
        return value

    def applied(kind, left, right, start):
        try:
            return apply(kind, left, right, even, letter, steps)
        except Fault as fault:
            raise Fault(fault.error, start) from None

    value = expression()
    answer = answer_of(value, even, letter)
    if isinstance(answer, int):
        raise Fault(answer, None)
    return answer, steps


# --- the library

class Place(ctypes.Structure):
    _fields_ = [("start", ctypes.c_uint64), ("end", ctypes.c_uint64)]


class Operand(ctypes.Structure):
    _fields_ = [("source", Place), ("text", Place), ("step", ctypes.c_int64),
                ("figures", ctypes.c_int64), ("place", ctypes.c_int64)]


class Step(ctypes.Structure):
    _fields_ = [("operation", ctypes.c_uint32), ("decided_by", ctypes.c_uint32),
                ("figures", ctypes.c_int64), ("place", ctypes.c_int64), ("symbol", Place),
                ("left", Operand), ("right", Operand), ("exact", Place), ("rounded", Place)]


class Library:
    def __init__(self, path):
        library = self.library = ctypes.CDLL(path)
        library.velmora_calculate.restype = ctypes.c_int64
        library.velmora_calculate.argtypes = [
            ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint, ctypes.c_char_p, ctypes.c_size_t,
            ctypes.POINTER(ctypes.c_size_t)]
        library.velmora_steps_create.restype = ctypes.c_void_p
        library.velmora_steps_create.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint]
        library.velmora_steps_answer.restype = ctypes.c_int64
        library.velmora_steps_answer.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)]
        library.velmora_steps_list.restype = ctypes.POINTER(Step)
        library.velmora_steps_list.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)]
        library.velmora_steps_text.restype = ctypes.POINTER(ctypes.c_char)
        library.velmora_steps_text.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)]
        library.velmora_steps_free.argtypes = [ctypes.c_void_p]
        assert ctypes.sizeof(Step) == 184

    def calculate(self, text, flags):
        """The answer, or (error, fault)."""
        fault = ctypes.c_size_t()
        length = self.library.velmora_calculate(text, len(text), flags, None, 0,
                                                ctypes.byref(fault))
        if length < 0:
            return (length, fault.value)
        room = ctypes.create_string_buffer(max(length, 1))
        assert self.library.velmora_calculate(text, len(text), flags, room, length, None) == length
        return room.raw[:length].decode()

    def steps(self, text, flags):
        """The answer (or (error, fault)) and each step as the oracle has it."""
        made = self.library.velmora_steps_create(text, len(text), flags)
        try:
            fault = ctypes.c_size_t()
            result = self.library.velmora_steps_answer(made, ctypes.byref(fault))
            length, count = ctypes.c_size_t(), ctypes.c_size_t()
            all_text = ctypes.string_at(self.library.velmora_steps_text(made, ctypes.byref(length)),
                                        length.value)
            listed = self.library.velmora_steps_list(made, ctypes.byref(count))

            def at(place):
                return all_text[place.start:place.end].decode()

            steps = []
            for i in range(count.value):
                step = listed[i]
                steps.append({"operation": step.operation, "decided_by": step.decided_by,
                              "figures": step.figures, "place": step.place,
                              "left": at(step.left.text), "right": at(step.right.text),
                              "left_figures": step.left.figures,
                              "right_figures": step.right.figures,
                              "left_place": step.left.place, "right_place": step.right.place,
                              "exact": at(step.exact), "rounded": at(step.rounded)})
            answer = all_text[:result].decode() if result >= 0 else (result, fault.value)
            return answer, steps
        finally:
            self.library.velmora_steps_free(made)


# --- random expressions

def random_number(generator):
    """A number whose digits are zeros, nines and fives more often, where placeholders,
    carries and ties are."""
    choice = generator.random()
    length = generator.randint(1, 150 if choice < 0.02 else 25 if choice < 0.1 else 4)
    digits = "".join(generator.choice("0009995512345678") for _ in range(length))
    point = generator.randint(0, length + 2)
    if point <= length:
        digits = digits[:point] + "." + digits[point:]
    if generator.random() < 0.1:
        exponent = generator.randint(-30, 30)
        digits += generator.choice("eE") + generator.choice(["", "+"] if exponent >= 0 else [""]) \
            + str(exponent)
    return digits


def random_expression(generator, depth=0):
    """An expression of a few operations: numbers, signs, parentheses, every operator."""
    def operand():
        sign = generator.choice(["", "", "", "-", "+", "\u2212"])
        if depth < 3 and generator.random() < 0.25:
            return sign + "(" + random_expression(generator, depth + 1) + ")"
        return sign + random_number(generator)

    parts = [operand()]
    for _ in range(generator.randint(0, 4)):
        spelling = generator.choice(["+", "-", "*", "/", "+", "-", "*", "\u00d7", "\u00b7",
                                     "\u00f7", "\u2212"])
        space = generator.choice(["", " ", " ", "\t"])
        parts += [space + spelling + space, operand()]
    return "".join(parts)


def mutated(generator, text):
    """`text` with a byte or two changed: taken out, put in, or replaced."""
    data = bytearray(text)
    for _ in range(generator.randint(1, 2)):
        at = generator.randint(0, len(data))
        choice = generator.random()
        byte = generator.choice(b"0123456789.eE+-*/() x,\xc3\x97\x00")
        if choice < 0.4 and at < len(data):
            del data[at]
        elif choice < 0.7:
            data.insert(at, byte)
        elif at < len(data):
            data[at] = byte
    return bytes(data)


def expected(text, even):
    try:
        return calculate(text, even)
    except Fault as fault:
        return (fault.error, fault.at), None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--expressions", type=int, default=20000)
    options = parser.parse_args()
    sys.set_int_max_str_digits(0)
    print(f"random expressions from seed {options.seed}")
    generator = random.Random(options.seed)
    library = Library(options.library)
    failures = []

    def compare(what, got, want, text):
        if got != want and len(failures) < 20:
            failures.append(f"{what} of {text!r}:\n  {got!r}\n  not {want!r}")

    answered = 0
    for _ in range(options.expressions):
        text = random_expression(generator).encode()
        for flags in (0, TIES_TO_EVEN):
            answer, steps = expected(text, flags == TIES_TO_EVEN)
            answered += isinstance(answer, str)
            compare("velmora_calculate", library.calculate(text, flags), answer, text)
            got_answer, got_steps = library.steps(text, flags)
            compare("velmora_steps_answer", got_answer, answer, text)
            if steps is not None:
                compare("the steps", got_steps, steps, text)

    for _ in range(options.expressions):
        text = mutated(generator, random_expression(generator).encode())
        if re.search(rb"[eE][+-]?[0-9]{5}", text):
            continue  # a power of ten too large for the oracle's fractions
        answer, _ = expected(text, False)
        compare("velmora_calculate", library.calculate(text, 0), answer, text)

    if failures:
        sys.exit("\n".join(failures))
    print(f"{options.expressions} expressions ({answered} answers of {2 * options.expressions}) "
          f"and {options.expressions} texts changed: as the oracle says")


if __name__ == "__main__":
    main()

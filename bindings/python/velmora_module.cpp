// velmora._velmora: the C interface (velmora/velmora.h) for Python. It only converts: text
// comes in one way (GetText: a str's UTF-8, or a buffer of single bytes) and answers in
// bulk go out one way (a Room: a bytearray given as a memoryview of its numbers); places
// and reasons are given back in a str's characters. Every rule stays in the engine.
//
// Built on the stable ABI of Python 3.11, so that one wheel serves every later Python.
#define PY_SSIZE_T_CLEAN
#define Py_LIMITED_API 0x030B0000
#include <Python.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "velmora/velmora.h"

namespace {

// --- text in

// The bytes of a text or token: a str's UTF-8, or a bytes-like object's own buffer.
struct Text {
  const char* data = nullptr;
  Py_ssize_t size = 0;
  bool isStr = false;
  bool isAscii = false;  // a str whose characters are its bytes
  bool hasView = false;
  Py_buffer view{};
};

// "float", or "numpy.float64": the name a user knows the type of `object` by.
PyObject* TypeName(PyObject* object) {
  auto* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
  PyObject* name = PyObject_GetAttrString(type, "__qualname__");
  PyObject* module = name != nullptr ? PyObject_GetAttrString(type, "__module__") : nullptr;
  PyObject* full = nullptr;
  if (module != nullptr && PyUnicode_Check(module) &&
      PyUnicode_CompareWithASCIIString(module, "builtins") != 0) {
    full = PyUnicode_FromFormat("%U.%U", module, name);
  } else if (name != nullptr) {
    full = Py_NewRef(name);
  }
  Py_XDECREF(module);
  Py_XDECREF(name);
  return full;
}

// Raises the TypeError for `object`, which is not text; returns false. `what` names the
// function, and the cell where there is one.
bool RefuseAsText(PyObject* object, PyObject* what) {
  PyObject* name = TypeName(object);
  if (name == nullptr) return false;
  PyErr_Format(PyExc_TypeError,
               "%U takes text, not '%U': pass the number as text, a str or bytes, as it was "
               "written (a float or an int has already lost the figures typed)",
               what, name);
  Py_DECREF(name);
  return false;
}

// Whether a buffer's format is that of single bytes ('B', 'b' or 'c', with or without a
// byte order, as struct writes them).
bool OfSingleBytes(const Py_buffer& view) {
  if (view.itemsize != 1) return false;
  const char* format = view.format == nullptr ? "B" : view.format;
  if (*format == '@' || *format == '=' || *format == '<' || *format == '>' || *format == '!') {
    ++format;
  }
  return (format[0] == 'B' || format[0] == 'b' || format[0] == 'c') && format[1] == '\0';
}

// Fills `text` from `object`. False with an error set where a str has no UTF-8 or a buffer
// cannot be read, and without one where `object` is not text.
bool GetText(PyObject* object, Text& text) {
  if (PyUnicode_Check(object)) {
    text.data = PyUnicode_AsUTF8AndSize(object, &text.size);
    text.isStr = true;
    text.isAscii = text.data != nullptr && PyUnicode_GetLength(object) == text.size;
    return text.data != nullptr;
  }
  // bytes, the commonest, is read as it is: it cannot change while it is counted.
  if (PyBytes_Check(object)) {
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(object, &data, &text.size) != 0) return false;
    text.data = data;
    return true;
  }
  if (!PyObject_CheckBuffer(object)) return false;
  if (PyObject_GetBuffer(object, &text.view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) != 0) return false;
  text.hasView = true;
  // A number's own bytes (numpy.float64(2.5)) or an array of numbers is not its text.
  if (!OfSingleBytes(text.view)) return false;
  text.data = static_cast<const char*>(text.view.buf);
  text.size = text.view.len;
  return true;
}

// GetText for the argument of `function`, with its TypeError.
bool GetText(PyObject* object, const char* function, Text& text) {
  if (GetText(object, text)) return true;
  if (PyErr_Occurred() == nullptr) {
    PyObject* what = PyUnicode_FromFormat("%s()", function);
    if (what != nullptr) RefuseAsText(object, what);
    Py_XDECREF(what);
  }
  return false;
}

void Release(Text& text) {
  if (text.hasView) PyBuffer_Release(&text.view);
  text.hasView = false;
}

// Frees its text on every way out.
struct HeldText {
  Text text;
  ~HeldText() { Release(text); }
};

// --- answers out

// From this size, room for answers is an anonymous mmap.mmap, asked for in huge pages
// (madvise): a fresh page costs more than counting its answers, and a huge page is one
// fault for 512 of them. count_all on 50 MB of numbers (6.7 million answers) took 18.6 ms
// in a bytearray and 5.6 ms so, on a virtual machine whose faults cost about ten times bare
// hardware's; there the 13 ms saved would be about 1.3, still a fifth of the time. The
// answers start at a huge page's start (a map unaligned took 1.08 of the time). Smaller
// room is a bytearray from Python's warm heap.
constexpr std::size_t kMappedRoom = std::size_t{128} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// mmap.mmap, and what madvise and mmap take, from the mmap module.
PyObject* mmapClass = nullptr;
long mapPrivate = 0;
long hugePages = -1;  // MADV_HUGEPAGE, or -1 where the system has none

// Room for answers in bulk, as large as the most a text can have, of which only the pages
// written are ever touched (its memory comes uninitialised); cut to the answers at the
// end and given as a memoryview of its numbers, which numpy.asarray takes without a copy.
struct Room {
  PyObject* owner = nullptr;  // a bytearray or an mmap.mmap
  Py_buffer view{};           // an mmap's, written through while it is held
  bool holdsView = false;
  char* items = nullptr;
  std::size_t offset = 0;  // of the items in an mmap, at the first huge page's start
  std::size_t itemSize = 0;
  std::size_t most = 0;

  ~Room() {
    Let();
    Py_XDECREF(owner);
  }
  void Let() {
    if (holdsView) PyBuffer_Release(&view);
    holdsView = false;
  }
  bool Mapped() const { return owner != nullptr && !PyByteArray_Check(owner); }

  // Takes room for `count` numbers of `size` bytes; false with the error set.
  bool Reserve(std::size_t size, std::size_t count) {
    itemSize = size;
    most = count;
    const auto bytes = static_cast<Py_ssize_t>(size * count);
    if (size * count < kMappedRoom) {
      owner = PyByteArray_FromStringAndSize(nullptr, bytes);
      items = owner != nullptr ? PyByteArray_AsString(owner) : nullptr;
      return owner != nullptr;
    }
    owner = PyObject_CallFunction(mmapClass, "inl", -1, bytes + static_cast<Py_ssize_t>(kHugePage),
                                  mapPrivate);
    if (owner == nullptr) return false;
    if (hugePages >= 0) {  // a hint: without huge pages, it is only slower
      PyObject* done = PyObject_CallMethod(owner, "madvise", "l", hugePages);
      if (done == nullptr) PyErr_Clear();
      Py_XDECREF(done);
    }
    return Hold();
  }
  bool Hold() {
    holdsView = PyObject_GetBuffer(owner, &view, PyBUF_WRITABLE) == 0;
    if (!holdsView) return false;
    if (offset == 0) {
      const auto at = reinterpret_cast<std::uintptr_t>(view.buf);
      offset = (kHugePage - at % kHugePage) % kHugePage;
    }
    items = static_cast<char*>(view.buf) + offset;
    return true;
  }
  template <typename T>
  T* Items() {
    return reinterpret_cast<T*>(items);
  }
  // The room cut or grown to `bytes`.
  bool Resize(std::size_t bytes) {
    if (!Mapped()) {
      const bool resized = PyByteArray_Resize(owner, static_cast<Py_ssize_t>(bytes)) == 0;
      items = PyByteArray_AsString(owner);
      return resized;
    }
    Let();
    PyObject* done =
        PyObject_CallMethod(owner, "resize", "n", static_cast<Py_ssize_t>(offset + bytes));
    Py_XDECREF(done);
    return done != nullptr && Hold();
  }
  // Room for `count` numbers, those it holds kept.
  bool Grow(std::size_t count) {
    most = count;
    return Resize(itemSize * count);
  }
  // The first `length` numbers as a memoryview of `format` ("i" or "q"), the room cut to
  // them (a few are copied to a bytearray, freeing their map); null with the error set.
  PyObject* Give(std::size_t length, const char* format) {
    const std::size_t bytes = itemSize * length;
    if (Mapped() && bytes < kMappedRoom) {
      PyObject* copy = PyByteArray_FromStringAndSize(items, static_cast<Py_ssize_t>(bytes));
      if (copy == nullptr) return nullptr;
      Let();
      Py_DECREF(owner);
      owner = copy;
    } else if (!Resize(bytes)) {
      return nullptr;
    }
    Let();
    PyObject* whole = PyMemoryView_FromObject(owner);
    PyObject* part = whole != nullptr && Mapped()
                         ? PySequence_GetSlice(whole, static_cast<Py_ssize_t>(offset),
                                               static_cast<Py_ssize_t>(offset + bytes))
                         : whole;
    if (part != whole) Py_XDECREF(whole);
    if (part == nullptr) return nullptr;
    PyObject* numbers = PyObject_CallMethod(part, "cast", "s", format);
    Py_DECREF(part);
    return numbers;
  }
};

// --- counting

// The most tokens `size` bytes can hold: each but the last is followed by a separator.
std::size_t MostTokens(Py_ssize_t size) { return static_cast<std::size_t>(size) / 2 + 1; }

// Whether a byte of UTF-8 starts a character (is not one of its continuation bytes).
bool StartsACharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

PyObject* Count(PyObject*, PyObject* token) {
  HeldText held;
  if (!GetText(token, "count", held.text)) return nullptr;
  return PyLong_FromLong(velmora_count(held.text.data, static_cast<std::size_t>(held.text.size)));
}

PyObject* CountAll(PyObject*, PyObject* object) {
  HeldText held;
  Text& text = held.text;
  if (!GetText(object, "count_all", text)) return nullptr;
  Room counts;
  if (!counts.Reserve(sizeof(std::int32_t), MostTokens(text.size))) return nullptr;
  // Counted in one pass, without the interpreter's lock, straight into the room.
  std::int32_t* into = counts.Items<std::int32_t>();
  std::size_t tokens = 0;
  Py_BEGIN_ALLOW_THREADS;
  tokens = velmora_count_text(text.data, static_cast<std::size_t>(text.size), into, counts.most);
  Py_END_ALLOW_THREADS;
  return counts.Give(tokens, "i");
}

// Where a stream with places writes its tokens: straight into the answers' room, each
// place as an offset into what was given (characters of a str, bytes otherwise).
struct PlacesInto {
  std::int32_t* counts = nullptr;
  long long* starts = nullptr;
  long long* ends = nullptr;
  std::size_t most = 0;
  std::size_t tokens = 0;
  bool tooMany = false;
  // A str's characters, counted as far as `byte`, when they are not its bytes.
  const char* text = nullptr;
  std::uint64_t byte = 0;
  long long character = 0;

  long long OffsetOf(std::uint64_t at) {
    if (text == nullptr) return static_cast<long long>(at);
    for (; byte < at; ++byte) character += StartsACharacter(text[byte]) ? 1 : 0;
    return character;
  }
};

void TakePlaces(void* context, const std::int32_t* counts, const velmora_place* places,
                std::size_t tokens) {
  PlacesInto& into = *static_cast<PlacesInto*>(context);
  if (into.tooMany || tokens > into.most - into.tokens) {
    into.tooMany = true;  // never so: a text holds no more than MostTokens
    return;
  }
  std::memcpy(into.counts + into.tokens, counts, tokens * sizeof *counts);
  for (std::size_t token = 0; token < tokens; ++token) {
    into.starts[into.tokens + token] = into.OffsetOf(places[token].start);
    into.ends[into.tokens + token] = into.OffsetOf(places[token].end);
  }
  into.tokens += tokens;
}

PyObject* Places(PyObject*, PyObject* object) {
  HeldText held;
  Text& text = held.text;
  if (!GetText(object, "places", text)) return nullptr;
  Room counts;
  Room starts;
  Room ends;
  PlacesInto into;
  into.most = MostTokens(text.size);
  if (!counts.Reserve(sizeof(std::int32_t), into.most) ||
      !starts.Reserve(sizeof(long long), into.most) ||
      !ends.Reserve(sizeof(long long), into.most)) {
    return nullptr;
  }
  into.counts = counts.Items<std::int32_t>();
  into.starts = starts.Items<long long>();
  into.ends = ends.Items<long long>();
  if (text.isStr && !text.isAscii) into.text = text.data;
  velmora_stream* stream = velmora_stream_create(TakePlaces, &into, VELMORA_PLACES);
  if (stream == nullptr) return PyErr_NoMemory();
  Py_BEGIN_ALLOW_THREADS;
  velmora_stream_feed(stream, text.data, static_cast<std::size_t>(text.size));
  velmora_stream_finish(stream);
  velmora_stream_free(stream);
  Py_END_ALLOW_THREADS;
  if (into.tooMany)
    return PyErr_Format(PyExc_SystemError, "places() found more tokens than it can");
  PyObject* startViews = starts.Give(into.tokens, "q");
  PyObject* endViews = startViews != nullptr ? ends.Give(into.tokens, "q") : nullptr;
  PyObject* countViews = endViews != nullptr ? counts.Give(into.tokens, "i") : nullptr;
  if (countViews == nullptr) {
    Py_XDECREF(startViews);
    Py_XDECREF(endViews);
    return nullptr;
  }
  return Py_BuildValue("(NNN)", startViews, endViews, countViews);
}

// --- count_each: a column of cells, each one token

// The counts of a column's cells, each counted alone, in a room that grows when a column
// does not say its length beforehand. (Counting a batch of cells as one text, a space
// after each, was no quicker: the time goes to reaching each cell.)
struct CellCounts {
  Room room;
  std::size_t held = 0;

  // Counts a cell of `size` bytes at `data`, in its turn.
  bool Add(const char* data, std::size_t size) {
    if (held == room.most && !room.Grow(2 * room.most + 16)) return false;
    room.Items<std::int32_t>()[held++] = velmora_count(data, size);
    return true;
  }
};

// Counts one cell, or raises the TypeError that names it.
bool CountCell(PyObject* cell, Py_ssize_t index, CellCounts& counts) {
  if (PyUnicode_Check(cell)) {  // the commonest, without a Text to set up
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(cell, &size);
    return data != nullptr && counts.Add(data, static_cast<std::size_t>(size));
  }
  HeldText held;
  if (!GetText(cell, held.text)) {
    if (PyErr_Occurred() == nullptr) {
      PyObject* what = PyUnicode_FromFormat("count_each(), at cell %zd (%.200R),", index, cell);
      if (what != nullptr) RefuseAsText(cell, what);
      Py_XDECREF(what);
    }
    return false;
  }
  return counts.Add(held.text.data, static_cast<std::size_t>(held.text.size));
}

// A numpy array of fixed-width text, read through its buffer: 'Ns' (N bytes a cell) or
// 'Nw' (N UCS-4 characters a cell), each cell padded with NULs that are not part of it, as
// numpy reads its cells. Returns 1 when counted, 0 when the buffer is not one of these, -1
// with the error set.
int CountFixedWidthCells(PyObject* cells, CellCounts& counts) {
  Py_buffer view;
  if (PyObject_GetBuffer(cells, &view, PyBUF_STRIDES | PyBUF_FORMAT) != 0) {
    PyErr_Clear();
    return 0;
  }
  const char* format = view.format == nullptr ? "B" : view.format;
  if (*format == '<' || *format == '=' || *format == '@' || *format == '|') ++format;
  char* end = nullptr;
  const long width = std::strtol(format, &end, 10);
  const bool bytes = end != format && end[0] == 's' && end[1] == '\0';
  const bool ucs4 = end != format && end[0] == 'w' && end[1] == '\0';
  if (view.ndim != 1 || width <= 0 || (!bytes && !ucs4)) {
    PyBuffer_Release(&view);
    return 0;
  }
  const auto cellBytes = static_cast<std::size_t>(view.itemsize);
  const auto cellCount = static_cast<std::size_t>(view.shape[0]);
  const Py_ssize_t step = view.strides[0];  // from one cell to the next, which may be apart
  const auto* data = static_cast<const unsigned char*>(view.buf);
  // A cell's characters in UTF-8, at most four bytes each.
  char* utf8 = ucs4 ? static_cast<char*>(std::malloc(cellBytes + 1)) : nullptr;
  int result = ucs4 && utf8 == nullptr ? (PyErr_NoMemory(), -1) : 1;
  for (std::size_t at = 0; at < cellCount && result == 1; ++at) {
    const unsigned char* cell = data + static_cast<Py_ssize_t>(at) * step;
    std::size_t length = cellBytes;
    if (bytes) {
      while (length > 0 && cell[length - 1] == 0) --length;
      if (!counts.Add(reinterpret_cast<const char*>(cell), length)) result = -1;
      continue;
    }
    std::size_t characters = cellBytes / 4;
    std::uint32_t character = 0;
    while (characters > 0 &&
           (std::memcpy(&character, cell + 4 * (characters - 1), 4), character == 0)) {
      --characters;
    }
    std::size_t written = 0;
    bool encodable = true;
    for (std::size_t i = 0; i < characters && encodable; ++i) {
      std::memcpy(&character, cell + 4 * i, 4);
      auto* out = reinterpret_cast<unsigned char*>(utf8 + written);
      if (character < 0x80) {
        out[0] = static_cast<unsigned char>(character);
        written += 1;
      } else if (character < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | character >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (character & 0x3F));
        written += 2;
      } else if (character < 0x10000 && (character < 0xD800 || character > 0xDFFF)) {
        out[0] = static_cast<unsigned char>(0xE0 | character >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (character >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (character & 0x3F));
        written += 3;
      } else if (character >= 0x10000 && character < 0x110000) {
        out[0] = static_cast<unsigned char>(0xF0 | character >> 18);
        out[1] = static_cast<unsigned char>(0x80 | (character >> 12 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (character >> 6 & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (character & 0x3F));
        written += 4;
      } else {
        encodable = false;  // a lone surrogate: its str raises as count() does
      }
    }
    if (!encodable) {
      PyObject* item = PySequence_GetItem(cells, static_cast<Py_ssize_t>(at));
      result = item != nullptr && CountCell(item, static_cast<Py_ssize_t>(at), counts) ? 1 : -1;
      Py_XDECREF(item);
    } else if (!counts.Add(utf8, written)) {
      result = -1;
    }
  }
  std::free(utf8);
  PyBuffer_Release(&view);
  return result;
}

PyObject* CountEach(PyObject*, PyObject* cells) {
  if (PyUnicode_Check(cells) || PyBytes_Check(cells) || PyByteArray_Check(cells)) {
    PyErr_SetString(PyExc_TypeError,
                    "count_each() takes a column of cells (a list, a numpy array, a pandas "
                    "Series), not one text: count() counts a token, count_all() a text");
    return nullptr;
  }
  // As many cells as the column says it has, or room that grows.
  CellCounts counts;
  Py_ssize_t length = PyObject_Size(cells);
  if (length < 0) {
    PyErr_Clear();
    length = 0;
  }
  bool counted = counts.room.Reserve(sizeof(std::int32_t), static_cast<std::size_t>(length));
  // A pandas Series (or anything else numpy reads) gives its values as a numpy array.
  PyObject* values = nullptr;
  if (counted && !PyList_Check(cells) && !PyTuple_Check(cells) && !PyObject_CheckBuffer(cells) &&
      PyObject_HasAttrString(cells, "__array__")) {
    values = PyObject_CallMethod(cells, "__array__", nullptr);
    counted = values != nullptr;
  }
  PyObject* column = values != nullptr ? values : cells;
  const int fixed = counted ? CountFixedWidthCells(column, counts) : -1;
  counted = fixed >= 0;
  if (fixed == 0 && (PyList_Check(column) || PyTuple_Check(column))) {
    const bool list = PyList_Check(column);
    const Py_ssize_t cellCount = list ? PyList_Size(column) : PyTuple_Size(column);
    for (Py_ssize_t at = 0; at < cellCount && counted; ++at) {
      // Borrowed: the list cannot change while no code of Python's runs.
      PyObject* cell = list ? PyList_GetItem(column, at) : PyTuple_GetItem(column, at);
      counted = cell != nullptr && CountCell(cell, at, counts);
    }
  } else if (fixed == 0) {
    PyObject* iterator = PyObject_GetIter(column);
    counted = iterator != nullptr;
    for (Py_ssize_t at = 0; counted; ++at) {
      PyObject* cell = PyIter_Next(iterator);
      if (cell == nullptr) {
        counted = PyErr_Occurred() == nullptr;
        break;
      }
      counted = CountCell(cell, at, counts);
      Py_DECREF(cell);
    }
    Py_XDECREF(iterator);
  }
  Py_XDECREF(values);
  return counted ? counts.room.Give(counts.held, "i") : nullptr;
}

// --- why each byte counts

PyObject* Explain(PyObject*, PyObject* token) {
  HeldText held;
  Text& text = held.text;
  if (!GetText(token, "explain", text)) return nullptr;
  const auto size = static_cast<std::size_t>(text.size);
  auto* reasons = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (reasons == nullptr) return PyErr_NoMemory();
  velmora_explain(text.data, size, reasons);
  // A character of a str has the reason of its first byte: only '0' and '.', each one
  // byte, have reasons of their own, and the bytes of any other character are alike.
  std::size_t kept = size;
  if (text.isStr) {
    kept = 0;
    for (std::size_t at = 0; at < size; ++at) {
      if (StartsACharacter(text.data[at])) reasons[kept++] = reasons[at];
    }
  }
  PyObject* result = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(reasons),
                                               static_cast<Py_ssize_t>(kept));
  std::free(reasons);
  return result;
}

PyMethodDef methods[] = {
    {"count", Count, METH_O,
     "count($module, token, /)\n--\n\n"
     "The number of significant figures in one token, counted on its bytes exactly as\n"
     "typed (a str on its UTF-8 bytes). Every byte belongs to the token, whitespace and\n"
     "NUL too. Raises TypeError for anything but text: a str, or bytes-like of single\n"
     "bytes (bytes, bytearray, memoryview)."},
    {"count_all", CountAll, METH_O,
     "count_all($module, text, /)\n--\n\n"
     "The counts of every token of a text, split as the program splits its input, as one\n"
     "buffer: a memoryview of 32-bit ints (format 'i'; .tolist() for a list). Space, tab,\n"
     "line feed, vertical tab, form feed and carriage return separate tokens; a NUL byte\n"
     "ends the text, and \"exit\" is a token like any other: nothing stops at it."},
    {"count_each", CountEach, METH_O,
     "count_each($module, cells, /)\n--\n\n"
     "The count of each cell of a column, each cell one token as count() takes it, in the\n"
     "buffer count_all gives: a list or tuple of str or bytes, a numpy array of str_,\n"
     "bytes_ or object, a pandas Series. Raises TypeError naming the first cell that is not\n"
     "text."},
    {"places", Places, METH_O, "places($module, text, /)\n--\n\nSee velmora.places."},
    {"explain", Explain, METH_O, "explain($module, token, /)\n--\n\nSee velmora.explain."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {
    PyModuleDef_HEAD_INIT,
    "velmora._velmora",
    "The significant-figure counter's C interface; use the velmora package.",
    -1,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__velmora(void) {
  static_assert(sizeof(long long) == sizeof(std::int64_t),
                "a memoryview's 'q' holds the interface's 64-bit places");
  if (mmapClass == nullptr) {
    PyObject* mmapModule = PyImport_ImportModule("mmap");
    if (mmapModule == nullptr) return nullptr;
    mmapClass = PyObject_GetAttrString(mmapModule, "mmap");
    PyObject* privately = PyObject_GetAttrString(mmapModule, "MAP_PRIVATE");
    PyObject* huge = PyObject_GetAttrString(mmapModule, "MADV_HUGEPAGE");
    if (huge == nullptr) PyErr_Clear();
    Py_DECREF(mmapModule);
    if (mmapClass == nullptr || privately == nullptr) return nullptr;
    mapPrivate = PyLong_AsLong(privately);
    hugePages = huge != nullptr ? PyLong_AsLong(huge) : -1;
    Py_DECREF(privately);
    Py_XDECREF(huge);
  }
  PyObject* created = PyModule_Create(&module);
  if (created == nullptr) return nullptr;
  if (PyModule_AddStringConstant(created, "__version__", VELMORA_PYTHON_VERSION) != 0 ||
      PyModule_AddStringConstant(created, "engine_version", velmora_version()) != 0) {
    Py_DECREF(created);
    return nullptr;
  }
  return created;
}

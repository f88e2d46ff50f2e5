// velmora._velmora: the C interface (velmora/velmora.h) for Python. It only converts: text
// comes in one way (GetText: a str's UTF-8, or a buffer of single bytes) and answers in
// bulk go out one way (a Room: a bytearray given as a memoryview of its numbers); places
// and reasons are given back in a str's characters. Every rule stays in the engine.
//
// Built on the stable ABI of Python 3.11, so that one wheel serves every later Python.
#define PY_SSIZE_T_CLEAN
#define Py_LIMITED_API 0x030B0000
#include <Python.h>

#include <algorithm>
#include <bit>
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

// --- columns: a list, a numpy array, a pandas Series; each cell one text

// Cells gathered for the C interface, which takes a batch of them at once. A cell's bytes
// are those of its object, which the column holds: they stay as they are until the batch
// is answered, which is done before any of them may go. (2048 cells a batch took 0.92 of
// the time of 1024 for count_each, its objects fetched a batch ahead.)
struct Batch {
  static constexpr std::size_t kCells = 2048;
  const char* bytes[kCells];
  std::size_t sizes[kCells];
  bool isStr[kCells];  // whose answer is a str
  std::size_t size = 0;
  std::size_t first = 0;  // the first cell's place in the column
};

// Reads a column's cells into batches for `answer`, an object with `bool Expect(cells)`,
// told how many there are before the first, and `bool operator()(const Batch&)`; each
// false with the error set. `function` names the caller in errors.
template <typename Answers>
class ColumnReader {
 public:
  ColumnReader(const char* function, Answers& answer) : function_(function), answer_(answer) {}

  bool Read(PyObject* cells) {
    if (PyUnicode_Check(cells) || PyBytes_Check(cells) || PyByteArray_Check(cells)) {
      PyErr_Format(PyExc_TypeError,
                   "%s() takes a column of cells (a list, a numpy array, a pandas Series), not "
                   "one text",
                   function_);
      return false;
    }
    // A pandas Series (or anything else numpy reads) gives its values as a numpy array,
    // whose text cells are read through its buffer; any other column as a list.
    PyObject* values = nullptr;
    if (!PyList_Check(cells) && !PyTuple_Check(cells) && !PyObject_CheckBuffer(cells) &&
        PyObject_HasAttrString(cells, "__array__")) {
      values = PyObject_CallMethod(cells, "__array__", nullptr);
      if (values == nullptr) return false;
    }
    PyObject* column = values != nullptr ? values : cells;
    int done = ReadFixedWidth(column);
    if (done == 0) {
      PyObject* list = PyList_Check(column) || PyTuple_Check(column) ? Py_NewRef(column)
                                                                     : PySequence_List(column);
      done = list != nullptr && ReadObjects(list) ? 1 : -1;
      Py_XDECREF(list);
    }
    Py_XDECREF(values);
    return done == 1;
  }

 private:
  bool Add(const char* bytes, std::size_t size, bool isStr) {
    batch_.bytes[batch_.size] = bytes;
    batch_.sizes[batch_.size] = size;
    batch_.isStr[batch_.size] = isStr;
    return ++batch_.size < Batch::kCells || AnswerBatch();
  }
  bool AnswerBatch() {
    const bool answered = batch_.size == 0 || answer_(batch_);
    batch_.first += batch_.size;
    batch_.size = 0;
    return answered;
  }

  // Adds one cell, a str or bytes (the commonest, their types compared at once), or another
  // text; or raises the TypeError that names it.
  bool AddObject(PyObject* cell, Py_ssize_t index) {
    if (Py_IS_TYPE(cell, &PyUnicode_Type)) {
      Py_ssize_t size = 0;
      const char* bytes = PyUnicode_AsUTF8AndSize(cell, &size);
      return bytes != nullptr && Add(bytes, static_cast<std::size_t>(size), true);
    }
    if (Py_IS_TYPE(cell, &PyBytes_Type)) {
      char* bytes = nullptr;
      Py_ssize_t size = 0;
      PyBytes_AsStringAndSize(cell, &bytes, &size);  // bytes: never fails
      return Add(bytes, static_cast<std::size_t>(size), false);
    }
    return AddOtherObject(cell, index);
  }

  // AddObject for a cell of any other type: a str's or bytes' subclass, or any other text.
  [[gnu::noinline]] bool AddOtherObject(PyObject* cell, Py_ssize_t index) {
    if (PyUnicode_Check(cell)) {
      Py_ssize_t size = 0;
      const char* bytes = PyUnicode_AsUTF8AndSize(cell, &size);
      return bytes != nullptr && Add(bytes, static_cast<std::size_t>(size), true);
    }
    HeldText held;
    if (!GetText(cell, held.text)) {
      if (PyErr_Occurred() == nullptr) {
        PyObject* what =
            PyUnicode_FromFormat("%s(), at cell %zd (%.200R),", function_, index, cell);
        if (what != nullptr) RefuseAsText(cell, what);
        Py_XDECREF(what);
      }
      return false;
    }
    // Answered before its buffer is let go.
    return Add(held.text.data, static_cast<std::size_t>(held.text.size), false) && AnswerBatch();
  }

  // A list's or a tuple's cells, borrowed: nothing of Python's runs while they are read.
  bool ReadObjects(PyObject* list) {
    if (PyList_Check(list)) {
      return ReadObjects(PyList_Size(list),
                         [list](Py_ssize_t at) { return PyList_GetItem(list, at); });
    }
    return ReadObjects(PyTuple_Size(list),
                       [list](Py_ssize_t at) { return PyTuple_GetItem(list, at); });
  }

  // The `cells` objects that `cellAt(i)` gives. A column's objects are seldom in the
  // processor's cache, and each waited for in turn took most of the time: as each cell of a
  // batch is read, the same cell of the next batch is asked for and its object fetched
  // ahead (prefetch), to be at hand by the time this batch is answered.
  template <typename CellAt>
  bool ReadObjects(Py_ssize_t cells, const CellAt& cellAt) {
    if (!answer_.Expect(static_cast<std::size_t>(cells))) return false;
    constexpr auto kBatch = static_cast<Py_ssize_t>(Batch::kCells);
    PyObject* objects[2][Batch::kCells];
    const auto fetch = [&](Py_ssize_t at, PyObject*& object) {
      object = at < cells ? cellAt(at) : nullptr;
      __builtin_prefetch(object);
    };
    for (Py_ssize_t i = 0; i < kBatch; ++i) fetch(i, objects[0][i]);
    for (Py_ssize_t first = 0, b = 0; first < cells; first += kBatch, b ^= 1) {
      const Py_ssize_t size = std::min(cells - first, kBatch);
      for (Py_ssize_t i = 0; i < size; ++i) {
        fetch(first + kBatch + i, objects[b ^ 1][i]);
        if (!AddObject(objects[b][i], first + i)) return false;
      }
    }
    return AnswerBatch();
  }

  // A numpy array of objects (a pandas Series of str, say) read through its buffer, which
  // holds each cell's object: no Python call for each. Returns 1 when read, 0 when the
  // buffer is not one, -1 with the error set.
  int ReadObjectArray(const Py_buffer& view) {
    const char* format = view.format == nullptr ? "B" : view.format;
    if (*format == '|' || *format == '=' || *format == '@') ++format;
    if (view.ndim != 1 || std::strcmp(format, "O") != 0 ||
        view.itemsize != static_cast<Py_ssize_t>(sizeof(PyObject*))) {
      return 0;
    }
    const auto* data = static_cast<const char*>(view.buf);
    const Py_ssize_t step = view.strides[0];
    return ReadObjects(view.shape[0],
                       [&](Py_ssize_t at) {
                         PyObject* cell = nullptr;
                         std::memcpy(&cell, data + at * step, sizeof cell);
                         // numpy.empty(n, dtype=object) holds nulls until cells are set: numpy
                         // reads them as None.
                         return cell != nullptr ? cell : Py_None;
                       })
               ? 1
               : -1;
  }

  // A numpy array of fixed-width text, read through its buffer: 'Ns' (N bytes a cell) or
  // 'Nw' (N UCS-4 characters a cell, written here in UTF-8), each cell padded with NULs
  // that are not part of it, as numpy reads its cells. Returns 1 when read, 0 when the
  // buffer is not one of these, -1 with the error set.
  int ReadFixedWidth(PyObject* cells) {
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
      const int read = ReadObjectArray(view);
      PyBuffer_Release(&view);
      return read;
    }
    const auto cellBytes = static_cast<std::size_t>(view.itemsize);
    const auto cellCount = static_cast<std::size_t>(view.shape[0]);
    const Py_ssize_t step = view.strides[0];  // from one cell to the next, which may be apart
    const auto* data = static_cast<const unsigned char*>(view.buf);
    // The cells' characters in UTF-8, at most four bytes each, as many cells as it holds.
    const std::size_t most = cellBytes + 1;
    const std::size_t roomBytes = ucs4 ? std::max(most, std::size_t{64} << 10) : 0;
    char* utf8 = ucs4 ? static_cast<char*>(std::malloc(roomBytes)) : nullptr;
    std::size_t used = 0;
    bool read = answer_.Expect(cellCount);
    if (ucs4 && utf8 == nullptr) read = (PyErr_NoMemory(), false);
    for (std::size_t at = 0; at < cellCount && read; ++at) {
      const unsigned char* cell = data + static_cast<Py_ssize_t>(at) * step;
      if (bytes) {
        // Up to the last byte that is not NUL, found in as many steps as the width has
        // (the same for every cell), not as its padding has.
        std::size_t length = 0;
        for (std::size_t i = 0; i < cellBytes; ++i) length = cell[i] != 0 ? i + 1 : length;
        read = Add(reinterpret_cast<const char*>(cell), length, false);
        continue;
      }
      if (roomBytes - used < most) {
        read = AnswerBatch();
        used = 0;
      }
      const std::size_t written = ToUtf8(cell, cellBytes / 4, utf8 + used);
      if (written == kNotEncodable) {
        // A lone surrogate: its str raises as count() does.
        read = AnswerBatch();
        PyObject* item = read ? PySequence_GetItem(cells, static_cast<Py_ssize_t>(at)) : nullptr;
        read = item != nullptr && AddObject(item, static_cast<Py_ssize_t>(at)) && AnswerBatch();
        Py_XDECREF(item);
        used = 0;
      } else if (read) {
        read = Add(utf8 + used, written, true);
        used = batch_.size == 0 ? 0 : used + written;
      }
    }
    read = read && AnswerBatch();
    std::free(utf8);
    PyBuffer_Release(&view);
    return read ? 1 : -1;
  }

  static constexpr std::size_t kNotEncodable = ~std::size_t{0};
  // Where a UCS-4 character's low byte lies, in the processor's byte order.
  static constexpr std::size_t kLowByte = std::endian::native == std::endian::little ? 0 : 3;

  // Writes a cell's `width` UCS-4 characters, less the NULs that pad them, in UTF-8 to `out`;
  // returns how many bytes, or kNotEncodable for a lone surrogate.
  static std::size_t ToUtf8(const unsigned char* cell, std::size_t width, char* text) {
    // The characters up to the last that is not NUL, and whether they are all ASCII, each
    // found in as many steps as the width has (the same for every cell): an ASCII cell is
    // then its characters' low bytes, written for the whole width.
    std::uint32_t character = 0;
    std::uint32_t all = 0;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < width; ++i) {
      std::memcpy(&character, cell + 4 * i, 4);
      all |= character;
      characters = character != 0 ? i + 1 : characters;
    }
    auto* out = reinterpret_cast<unsigned char*>(text);
    if (all < 0x80) {
      for (std::size_t i = 0; i < width; ++i) out[i] = cell[4 * i + kLowByte];
      return characters;
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < characters; ++i) {
      std::memcpy(&character, cell + 4 * i, 4);
      if (character < 0x80) {
        out[written++] = static_cast<unsigned char>(character);
      } else if (character < 0x800) {
        out[written++] = static_cast<unsigned char>(0xC0 | character >> 6);
        out[written++] = static_cast<unsigned char>(0x80 | (character & 0x3F));
      } else if (character < 0x10000 && (character < 0xD800 || character > 0xDFFF)) {
        out[written++] = static_cast<unsigned char>(0xE0 | character >> 12);
        out[written++] = static_cast<unsigned char>(0x80 | (character >> 6 & 0x3F));
        out[written++] = static_cast<unsigned char>(0x80 | (character & 0x3F));
      } else if (character >= 0x10000 && character < 0x110000) {
        out[written++] = static_cast<unsigned char>(0xF0 | character >> 18);
        out[written++] = static_cast<unsigned char>(0x80 | (character >> 12 & 0x3F));
        out[written++] = static_cast<unsigned char>(0x80 | (character >> 6 & 0x3F));
        out[written++] = static_cast<unsigned char>(0x80 | (character & 0x3F));
      } else {
        return kNotEncodable;
      }
    }
    return written;
  }

  const char* function_;
  Answers& answer_;
  Batch batch_;
};

template <typename Answers>
bool ReadColumn(PyObject* cells, const char* function, Answers& answer) {
  return ColumnReader<Answers>(function, answer).Read(cells);
}

// Answers in a Room of int32, one for each cell, from `count` (velmora_count_each's shape).
struct CountsOfCells {
  void (*count)(const char* const*, const std::size_t*, std::size_t, std::int32_t*);
  Room room;

  bool Expect(std::size_t cells) { return room.Reserve(sizeof(std::int32_t), cells); }
  bool operator()(const Batch& batch) {
    count(batch.bytes, batch.sizes, batch.size, room.Items<std::int32_t>() + batch.first);
    return true;
  }
};

PyObject* CountEach(PyObject*, PyObject* cells) {
  CountsOfCells counts{velmora_count_each, {}};
  if (!ReadColumn(cells, "count_each", counts)) return nullptr;
  return counts.room.Give(counts.room.most, "i");
}

PyObject* CountNumberEach(PyObject*, PyObject* cells) {
  CountsOfCells figures{velmora_count_number_each, {}};
  if (!ReadColumn(cells, "count_number_each", figures)) return nullptr;
  return figures.room.Give(figures.room.most, "i");
}

// --- numbers: their own figures, and rounding

// A number's text for an error: its first characters, as repr() shows them.
PyObject* Shown(const char* bytes, std::size_t size) {
  constexpr std::size_t kShown = 60;
  PyObject* text = PyUnicode_DecodeUTF8(bytes, static_cast<Py_ssize_t>(std::min(size, kShown)),
                                        "backslashreplace");
  if (text == nullptr) return nullptr;
  PyObject* shown = PyUnicode_FromFormat("%R%s", text, size > kShown ? "\u2026" : "");
  Py_DECREF(text);
  return shown;
}

// Raises the ValueError for what velmora_round, velmora_count_number or velmora_round_each
// gave as `error`, for the number in `bytes` (named in `where`, "round()" or "round_each(),
// at cell 3"), asked to `figures`; returns false.
bool RaiseNumberError(std::int64_t error, const char* where, const char* bytes, std::size_t size,
                      long long figures) {
  if (error == VELMORA_BAD_FIGURES) {
    PyErr_Format(PyExc_ValueError, "%s: figures must be from 1 to %lld, not %lld", where,
                 static_cast<long long>(VELMORA_LARGEST_EXPONENT), figures);
    return false;
  }
  PyObject* shown = Shown(bytes, size);
  if (shown == nullptr) return false;
  if (error == VELMORA_OUT_OF_RANGE) {
    PyErr_Format(PyExc_ValueError,
                 "%s: the exponent of %U is out of range: past %s%lld, as typed or as its "
                 "rounding would be written",
                 where, shown, "\u00b1", static_cast<long long>(VELMORA_LARGEST_EXPONENT));
  } else {
    PyErr_Format(PyExc_ValueError,
                 "%s: %U is not a number (an optional sign, digits with an optional point, "
                 "an optional exponent)",
                 where, shown);
  }
  Py_DECREF(shown);
  return false;
}

PyObject* CountNumber(PyObject*, PyObject* number) {
  HeldText held;
  if (!GetText(number, "count_number", held.text)) return nullptr;
  const auto size = static_cast<std::size_t>(held.text.size);
  const std::int32_t figures = velmora_count_number(held.text.data, size);
  if (figures < 0) {
    RaiseNumberError(figures, "count_number()", held.text.data, size, 0);
    return nullptr;
  }
  return PyLong_FromLong(figures);
}

// What round() and round_each() are asked: `figures` (an int, as operator.index takes
// it; one past the largest when it is larger still, which the C interface then refuses)
// and `rounding`, decimal's name for the rounding of ties (null: away from zero).
bool GetRounding(const char* function, PyObject* figures, PyObject* rounding, long long& asked,
                 unsigned& flags) {
  PyObject* index = PyNumber_Index(figures);
  if (index == nullptr) {
    PyObject* name = TypeName(figures);
    PyErr_Clear();
    if (name != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s(): figures is an int, not '%U'", function, name);
    }
    Py_XDECREF(name);
    return false;
  }
  int overflow = 0;
  asked = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  if (overflow != 0) asked = overflow > 0 ? VELMORA_LARGEST_EXPONENT + 1 : 0;
  flags = 0;
  if (rounding == nullptr || (PyUnicode_Check(rounding) &&
                              PyUnicode_CompareWithASCIIString(rounding, "ROUND_HALF_UP") == 0)) {
    return true;
  }
  if (PyUnicode_Check(rounding) &&
      PyUnicode_CompareWithASCIIString(rounding, "ROUND_HALF_EVEN") == 0) {
    flags = VELMORA_TIES_TO_EVEN;
    return true;
  }
  PyErr_Format(PyExc_ValueError,
               "%s(): rounding is decimal.ROUND_HALF_UP (ties away from zero) or "
               "decimal.ROUND_HALF_EVEN (ties to the even digit), not %R",
               function, rounding);
  return false;
}

// Takes (number or cells, figures, /, *, rounding=None) as round() and round_each() do.
bool ParseRoundArguments(const char* function, PyObject* const* args, Py_ssize_t count,
                         PyObject* keywords, PyObject*& rounding) {
  rounding = nullptr;
  const Py_ssize_t named = keywords == nullptr ? 0 : PyTuple_Size(keywords);
  for (Py_ssize_t i = 0; i < named; ++i) {
    PyObject* name = PyTuple_GetItem(keywords, i);
    if (PyUnicode_CompareWithASCIIString(name, "rounding") != 0 || rounding != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() takes no argument %R but rounding", function, name);
      return false;
    }
    rounding = args[count + i];
  }
  if (count != 2) {
    PyErr_Format(PyExc_TypeError,
                 "%s() takes 2 positional arguments, and rounding= by name, but %zd were given",
                 function, count);
    return false;
  }
  return true;
}

// The text of `size` bytes, as a str when the number was one.
PyObject* TextObject(const char* bytes, std::size_t size, bool isStr) {
  return isStr ? PyUnicode_DecodeASCII(bytes, static_cast<Py_ssize_t>(size), nullptr)
               : PyBytes_FromStringAndSize(bytes, static_cast<Py_ssize_t>(size));
}

PyObject* Round(PyObject*, PyObject* const* args, Py_ssize_t count, PyObject* keywords) {
  PyObject* rounding = nullptr;
  long long figures = 0;
  unsigned flags = 0;
  if (!ParseRoundArguments("round", args, count, keywords, rounding)) return nullptr;
  HeldText held;
  if (!GetText(args[0], "round", held.text) ||
      !GetRounding("round", args[1], rounding, figures, flags)) {
    return nullptr;
  }
  const Text& text = held.text;
  const auto size = static_cast<std::size_t>(text.size);
  // Most numbers round into the room here; a longer one is rounded again into its own.
  char room[256];
  std::int64_t length = velmora_round(text.data, size, figures, flags, room, sizeof room);
  if (length < 0) {
    RaiseNumberError(length, "round()", text.data, size, figures);
    return nullptr;
  }
  if (static_cast<std::uint64_t>(length) <= sizeof room) {
    return TextObject(room, static_cast<std::size_t>(length), text.isStr);
  }
  if (static_cast<std::uint64_t>(length) > static_cast<std::uint64_t>(PY_SSIZE_T_MAX)) {
    return PyErr_NoMemory();
  }
  char* rounded = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
  if (rounded == nullptr) return PyErr_NoMemory();
  Py_BEGIN_ALLOW_THREADS;
  velmora_round(text.data, size, figures, flags, rounded, static_cast<std::size_t>(length));
  Py_END_ALLOW_THREADS;
  PyObject* result = TextObject(rounded, static_cast<std::size_t>(length), text.isStr);
  std::free(rounded);
  return result;
}

// The rounding of a column's cells, a batch at a time into one room, then each cell's text
// (or None) into the list.
struct RoundedCells {
  long long figures;
  unsigned flags;
  PyObject* list = nullptr;
  char* room = nullptr;
  std::size_t capacity = 0;
  std::int64_t results[Batch::kCells];

  ~RoundedCells() {
    Py_XDECREF(list);
    std::free(room);
  }
  bool Expect(std::size_t cells) {
    list = PyList_New(static_cast<Py_ssize_t>(cells));
    return list != nullptr;
  }
  bool operator()(const Batch& batch) {
    const std::int64_t total = velmora_round_each(batch.bytes, batch.sizes, batch.size, figures,
                                                  flags, room, capacity, results);
    if (total < 0) return RaiseNumberError(total, "round_each()", "", 0, figures);
    if (static_cast<std::uint64_t>(total) > capacity) {
      std::free(room);
      capacity = static_cast<std::size_t>(total) + (std::size_t{64} << 10);
      room = static_cast<char*>(std::malloc(capacity));
      if (room == nullptr) return (PyErr_NoMemory(), false);
      velmora_round_each(batch.bytes, batch.sizes, batch.size, figures, flags, room, capacity,
                         results);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < batch.size; ++i) {
      PyObject* text = nullptr;
      if (results[i] >= 0) {
        text = TextObject(room + at, static_cast<std::size_t>(results[i]), batch.isStr[i]);
        at += static_cast<std::size_t>(results[i]);
      } else if (results[i] == VELMORA_NOT_A_NUMBER) {
        text = Py_NewRef(Py_None);
      } else {
        PyObject* where = PyUnicode_FromFormat("round_each(), at cell %zu", batch.first + i);
        if (where != nullptr) {
          RaiseNumberError(results[i], PyUnicode_AsUTF8AndSize(where, nullptr), batch.bytes[i],
                           batch.sizes[i], figures);
          Py_DECREF(where);
        }
      }
      if (text == nullptr) return false;
      PyList_SetItem(list, static_cast<Py_ssize_t>(batch.first + i), text);
    }
    return true;
  }
};

PyObject* RoundEach(PyObject*, PyObject* const* args, Py_ssize_t count, PyObject* keywords) {
  PyObject* rounding = nullptr;
  RoundedCells rounded{};
  if (!ParseRoundArguments("round_each", args, count, keywords, rounding) ||
      !GetRounding("round_each", args[1], rounding, rounded.figures, rounded.flags)) {
    return nullptr;
  }
  // Figures out of range are refused for any column, as the C interface does.
  if (rounded.figures < 1 || rounded.figures > VELMORA_LARGEST_EXPONENT) {
    RaiseNumberError(VELMORA_BAD_FIGURES, "round_each()", "", 0, rounded.figures);
    return nullptr;
  }
  if (!ReadColumn(args[0], "round_each", rounded)) return nullptr;
  return Py_NewRef(rounded.list);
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
    {"count_number", CountNumber, METH_O,
     "count_number($module, number, /)\n--\n\n"
     "The figures of a number: its mantissa's (the part before any exponent), without its\n"
     "sign, counted by count()'s rules: count_number(\"-1.20E-3\") is 3, where count()\n"
     "counts the text as 7. Raises ValueError for text that is not a number, TypeError\n"
     "for anything but text."},
    {"count_number_each", CountNumberEach, METH_O,
     "count_number_each($module, cells, /)\n--\n\n"
     "The figures of each cell of a column, as count_number() gives them, -1 where a cell\n"
     "is not a number, in the buffer count_each gives; it takes the columns count_each\n"
     "takes."},
    {"round", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(Round)),
     METH_FASTCALL | METH_KEYWORDS,
     "round($module, number, figures, /, *, rounding='ROUND_HALF_UP')\n--\n\n"
     "The number rounded exactly to `figures` figures, on its digits as typed, and written\n"
     "so that its own figures are those, in the notation it was given, its sign as typed:\n"
     "round(\"9.99\", 2) is \"10.\", round(\"1204\", 3) \"1.20e3\", round(\"4.567E-3\", 2)\n"
     "\"4.6E-3\"; a zero comes back unchanged. A tie goes away from zero, or to the even\n"
     "digit with rounding=decimal.ROUND_HALF_EVEN. A str gives a str, bytes-like text\n"
     "bytes. Raises ValueError for text that is not a number, for figures below 1 and for\n"
     "an exponent out of range; TypeError for anything but text."},
    {"round_each", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(RoundEach)),
     METH_FASTCALL | METH_KEYWORDS,
     "round_each($module, cells, figures, /, *, rounding='ROUND_HALF_UP')\n--\n\n"
     "Each cell of a column rounded as round() rounds it, in a list, None where a cell is\n"
     "not a number; it takes the columns count_each takes."},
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

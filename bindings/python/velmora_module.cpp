// velmora._velmora: the C interface (velmora/velmora.h) for Python. It only converts: a
// str is counted on its UTF-8 bytes, as the program counts what is typed, and places and
// reasons are given back in its characters; every rule stays in the engine.
//
// Built on the stable ABI of Python 3.11, so that one wheel serves every later Python.
#define PY_SSIZE_T_CLEAN
#define Py_LIMITED_API 0x030B0000
#include <Python.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "velmora/velmora.h"

namespace {

// velmora.Array, the type of the answers in bulk.
PyObject* arrayClass = nullptr;
// array.array, which an Array compares equal to when it holds the same numbers.
PyObject* arrayModuleClass = nullptr;

// The bytes of a text or token: a str's UTF-8, or a bytes-like object's own buffer.
struct Bytes {
  const char* data = nullptr;
  Py_ssize_t size = 0;
  bool isStr = false;
  bool isAscii = false;  // a str whose characters are its bytes
  bool hasView = false;
  Py_buffer view{};
};

// Fills `bytes` from `object`, or sets the error and returns false.
bool GetBytes(PyObject* object, const char* function, Bytes& bytes) {
  if (PyUnicode_Check(object)) {
    bytes.data = PyUnicode_AsUTF8AndSize(object, &bytes.size);
    bytes.isStr = true;
    bytes.isAscii = bytes.data != nullptr && PyUnicode_GetLength(object) == bytes.size;
    return bytes.data != nullptr;
  }
  // bytes, the commonest, is read as it is: it cannot change while it is counted.
  if (PyBytes_Check(object)) {
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(object, &data, &bytes.size) != 0) return false;
    bytes.data = data;
    return true;
  }
  if (!PyObject_CheckBuffer(object)) {
    PyObject* name = PyType_GetName(Py_TYPE(object));
    if (name != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() takes a str or a bytes-like object, not '%U'", function,
                   name);
      Py_DECREF(name);
    }
    return false;
  }
  if (PyObject_GetBuffer(object, &bytes.view, PyBUF_SIMPLE) != 0) return false;
  bytes.hasView = true;
  bytes.data = static_cast<const char*>(bytes.view.buf);
  bytes.size = bytes.view.len;
  return true;
}

void Release(Bytes& bytes) {
  if (bytes.hasView) PyBuffer_Release(&bytes.view);
  bytes.hasView = false;
}

// --- room for answers

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From the size at which malloc would map fresh pages itself, room is mapped here and
// asked for in huge pages: on a virtual machine a fresh page can cost more than counting
// its answers, and a huge page is one fault for 512 of them. Smaller room comes from
// malloc's warm heap.
constexpr std::size_t kMappedRoom = std::size_t{128} << 10;

// Room for the answers of a text, as large as the most it can have: only the pages
// written are ever touched, and what is left over is given back by Keep.
struct Room {
  char* base = nullptr;
  std::size_t mapped = 0;  // bytes mapped for it, or 0 when it came from malloc
};

void Free(Room& room) {
  if (room.mapped != 0) {
    munmap(room.base, room.mapped);
  } else {
    std::free(room.base);
  }
  room = Room{};
}

// Takes room for `bytes`, or returns false.
bool Reserve(Room& room, std::size_t bytes) {
  if (bytes < kMappedRoom) {
    room.base = static_cast<char*>(std::malloc(bytes == 0 ? 1 : bytes));
    return room.base != nullptr;
  }
  // Aligned to a huge page, the slack before and after given back at once. It is never
  // counted against the system's memory: only what is written is ever used.
  const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* const whole = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (whole == MAP_FAILED) return false;
  char* const start = static_cast<char*>(whole);
  const std::size_t before =
      (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
  if (before != 0) munmap(start, before);
  munmap(start + before + mapped, kHugePage - before);
  room.base = start + before;
  room.mapped = mapped;
  madvise(room.base, mapped, MADV_HUGEPAGE);  // a hint: without huge pages, it is only slower
  return true;
}

// Gives back all of `room` past its first `bytes`.
void Keep(Room& room, std::size_t bytes) {
  if (room.mapped == 0) {
    // Smaller in place; if it cannot be, the room stays as large as it was.
    if (void* kept = std::realloc(room.base, bytes == 0 ? 1 : bytes)) {
      room.base = static_cast<char*>(kept);
    }
    return;
  }
  // To the page: a huge page cut here is split, its pages past the end freed.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t kept = (bytes + page - 1) / page * page;
  if (kept == 0) {
    Free(room);
  } else if (kept < room.mapped && munmap(room.base + kept, room.mapped - kept) == 0) {
    room.mapped = kept;
  }
}

// --- velmora.Array

// The answers in bulk: numbers of one type in one buffer of the module's own, which
// memoryview and numpy.asarray take without a copy.
struct Array {
  PyObject head;
  char* items;
  Py_ssize_t length;
  Py_ssize_t itemSize;
  std::size_t mapped;  // as Room
  char typecode[2];    // "i" (32-bit) or "q" (64-bit), the buffer's format
};

// A new Array of `length` items of `typecode` in `room`, which it takes; on failure the
// room is freed.
PyObject* NewArray(const char* typecode, Room& room, std::size_t length) {
  auto* array =
      reinterpret_cast<Array*>(PyType_GenericAlloc(reinterpret_cast<PyTypeObject*>(arrayClass), 0));
  if (array == nullptr) {
    Free(room);
    return nullptr;
  }
  if (room.base == nullptr) room.base = static_cast<char*>(std::malloc(1));
  array->items = room.base;
  array->mapped = room.mapped;
  room = Room{};
  array->length = static_cast<Py_ssize_t>(length);
  array->itemSize = typecode[0] == 'i' ? 4 : 8;
  array->typecode[0] = typecode[0];
  array->typecode[1] = '\0';
  if (array->items == nullptr) {
    Py_DECREF(array);
    return PyErr_NoMemory();
  }
  return reinterpret_cast<PyObject*>(array);
}

void ArrayDealloc(PyObject* self) {
  auto* array = reinterpret_cast<Array*>(self);
  Room room{array->items, array->mapped};
  Free(room);
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DECREF(type);
}

Py_ssize_t ArrayLength(PyObject* self) { return reinterpret_cast<Array*>(self)->length; }

// Item `index` as a number, without a check.
long long ItemAt(const Array& array, Py_ssize_t index) {
  if (array.itemSize == 4) return reinterpret_cast<const std::int32_t*>(array.items)[index];
  return reinterpret_cast<const std::int64_t*>(array.items)[index];
}

PyObject* ArrayItem(PyObject* self, Py_ssize_t index) {
  const Array& array = *reinterpret_cast<Array*>(self);
  if (index < 0 || index >= array.length) {
    PyErr_SetString(PyExc_IndexError, "velmora.Array index out of range");
    return nullptr;
  }
  return PyLong_FromLongLong(ItemAt(array, index));
}

int ArrayGetBuffer(PyObject* self, Py_buffer* view, int flags) {
  auto* array = reinterpret_cast<Array*>(self);
  view->buf = array->items;
  view->obj = Py_NewRef(self);
  view->len = array->length * array->itemSize;
  view->readonly = 0;
  view->itemsize = array->itemSize;
  view->format = (flags & PyBUF_FORMAT) == PyBUF_FORMAT ? array->typecode : nullptr;
  view->ndim = 1;
  view->shape = (flags & PyBUF_ND) == PyBUF_ND ? &array->length : nullptr;
  view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? &array->itemSize : nullptr;
  view->suboffsets = nullptr;
  view->internal = nullptr;
  return 0;
}

// Whether an Array holds the same numbers as `other`, a list, tuple, array.array or Array:
// 1 or 0, -1 with an error set, 2 when `other` is none of those.
int ArrayEquals(const Array& array, PyObject* other) {
  if (PyObject_TypeCheck(other, reinterpret_cast<PyTypeObject*>(arrayClass))) {
    const Array& that = *reinterpret_cast<Array*>(other);
    if (that.length != array.length) return 0;
    if (that.itemSize == array.itemSize) {
      return std::memcmp(that.items, array.items,
                         static_cast<std::size_t>(array.length * array.itemSize)) == 0;
    }
    for (Py_ssize_t at = 0; at < array.length; ++at) {
      if (ItemAt(array, at) != ItemAt(that, at)) return 0;
    }
    return 1;
  }
  const int isArray = PyObject_IsInstance(other, arrayModuleClass);
  if (isArray < 0) return -1;
  if (!isArray && !PyList_Check(other) && !PyTuple_Check(other)) return 2;
  const Py_ssize_t length = PySequence_Size(other);
  if (length < 0) return -1;
  if (length != array.length) return 0;
  for (Py_ssize_t at = 0; at < length; ++at) {
    PyObject* mine = PyLong_FromLongLong(ItemAt(array, at));
    PyObject* theirs = mine != nullptr ? PySequence_GetItem(other, at) : nullptr;
    const int equal = theirs != nullptr ? PyObject_RichCompareBool(mine, theirs, Py_EQ) : -1;
    Py_XDECREF(mine);
    Py_XDECREF(theirs);
    if (equal != 1) return equal;
  }
  return 1;
}

PyObject* ArrayCompare(PyObject* self, PyObject* other, int op) {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  const int equal = ArrayEquals(*reinterpret_cast<Array*>(self), other);
  if (equal < 0) return nullptr;
  if (equal == 2) Py_RETURN_NOTIMPLEMENTED;
  return PyBool_FromLong((equal == 1) == (op == Py_EQ));
}

PyObject* ArrayRepr(PyObject* self) {
  PyObject* items = PySequence_List(self);
  if (items == nullptr) return nullptr;
  PyObject* repr = PyUnicode_FromFormat("velmora.Array('%s', %R)",
                                        reinterpret_cast<Array*>(self)->typecode, items);
  Py_DECREF(items);
  return repr;
}

PyObject* ArrayTypecode(PyObject* self, void*) {
  return PyUnicode_FromString(reinterpret_cast<Array*>(self)->typecode);
}

PyObject* ArrayItemSize(PyObject* self, void*) {
  return PyLong_FromSsize_t(reinterpret_cast<Array*>(self)->itemSize);
}

// An item, or a slice as a new Array, as array.array gives them.
PyObject* ArraySubscript(PyObject* self, PyObject* key) {
  const Array& array = *reinterpret_cast<Array*>(self);
  if (PyIndex_Check(key)) {
    Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (index == -1 && PyErr_Occurred()) return nullptr;
    return ArrayItem(self, index < 0 ? index + array.length : index);
  }
  if (!PySlice_Check(key)) {
    PyErr_SetString(PyExc_TypeError, "velmora.Array indices must be integers or slices");
    return nullptr;
  }
  Py_ssize_t start = 0;
  Py_ssize_t stop = 0;
  Py_ssize_t step = 0;
  if (PySlice_Unpack(key, &start, &stop, &step) != 0) return nullptr;
  const Py_ssize_t length = PySlice_AdjustIndices(array.length, &start, &stop, step);
  Room room;
  if (!Reserve(room, static_cast<std::size_t>(length * array.itemSize))) return PyErr_NoMemory();
  for (Py_ssize_t at = 0; at < length; ++at) {
    std::memcpy(room.base + at * array.itemSize, array.items + (start + at * step) * array.itemSize,
                static_cast<std::size_t>(array.itemSize));
  }
  return NewArray(array.typecode, room, static_cast<std::size_t>(length));
}

PyObject* ArrayToList(PyObject* self, PyObject*) { return PySequence_List(self); }

// Pickled as the array.array of the same numbers, which any Python can load.
PyObject* ArrayReduce(PyObject* self, PyObject*) {
  const Array& array = *reinterpret_cast<Array*>(self);
  PyObject* copy = PyObject_CallFunction(arrayModuleClass, "sy#", array.typecode, array.items,
                                         array.length * array.itemSize);
  if (copy == nullptr) return nullptr;
  return Py_BuildValue("O(sN)", arrayModuleClass, array.typecode, copy);
}

PyMethodDef arrayMethods[] = {
    {"tolist", ArrayToList, METH_NOARGS, "tolist($self, /)\n--\n\nThe numbers as a list of ints."},
    {"__reduce__", ArrayReduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef arrayGetSets[] = {
    {"typecode", ArrayTypecode, nullptr,
     "'i' for 32-bit numbers (counts), 'q' for 64-bit ones (places), as array.array has it.",
     nullptr},
    {"itemsize", ArrayItemSize, nullptr, "The size of one number in bytes.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot arraySlots[] = {
    {Py_tp_doc,
     const_cast<char*>("Answers in bulk: numbers in one buffer, 32-bit (typecode 'i') or 64-bit\n"
                       "('q'), which memoryview and numpy.asarray take without a copy. Read as\n"
                       "array.array is: a length, items and slices by index, iteration, tolist();\n"
                       "equal to a list, tuple, array.array or Array of the same numbers, and\n"
                       "pickled as the array.array of them.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(ArrayDealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(ArrayRepr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(ArrayCompare)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {Py_tp_getset, arrayGetSets},
    {Py_sq_length, reinterpret_cast<void*>(ArrayLength)},
    {Py_sq_item, reinterpret_cast<void*>(ArrayItem)},
    {Py_mp_subscript, reinterpret_cast<void*>(ArraySubscript)},
    {Py_tp_methods, arrayMethods},
    {Py_bf_getbuffer, reinterpret_cast<void*>(ArrayGetBuffer)},
    {0, nullptr},
};

PyType_Spec arraySpec = {
    "velmora.Array", sizeof(Array), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    arraySlots,
};

// Whether a byte of UTF-8 starts a character (is not one of its continuation bytes).
bool StartsACharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

PyObject* Count(PyObject*, PyObject* token) {
  Bytes bytes;
  if (!GetBytes(token, "count", bytes)) return nullptr;
  const std::int32_t count = velmora_count(bytes.data, static_cast<std::size_t>(bytes.size));
  Release(bytes);
  return PyLong_FromLong(count);
}

// The most tokens `size` bytes can hold: each but the last is followed by a separator.
std::size_t MostTokens(Py_ssize_t size) { return static_cast<std::size_t>(size) / 2 + 1; }

PyObject* CountAll(PyObject*, PyObject* text) {
  Bytes bytes;
  if (!GetBytes(text, "count_all", bytes)) return nullptr;
  // Counted in one pass, without the GIL, straight into the room the answers keep.
  const std::size_t most = MostTokens(bytes.size);
  Room room;
  if (!Reserve(room, most * sizeof(std::int32_t))) {
    Release(bytes);
    return PyErr_NoMemory();
  }
  std::size_t tokens = 0;
  Py_BEGIN_ALLOW_THREADS;
  tokens = velmora_count_text(bytes.data, static_cast<std::size_t>(bytes.size),
                              reinterpret_cast<std::int32_t*>(room.base), most);
  Py_END_ALLOW_THREADS;
  Release(bytes);
  Keep(room, tokens * sizeof(std::int32_t));
  return NewArray("i", room, tokens);
}

// Where a stream with places writes its tokens: straight into the answers' room, each
// place as an offset into what was given (characters of a str, bytes otherwise).
struct PlacesInto {
  Room counts;
  Room starts;
  Room ends;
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
  std::memcpy(reinterpret_cast<std::int32_t*>(into.counts.base) + into.tokens, counts,
              tokens * sizeof(std::int32_t));
  auto* starts = reinterpret_cast<long long*>(into.starts.base) + into.tokens;
  auto* ends = reinterpret_cast<long long*>(into.ends.base) + into.tokens;
  for (std::size_t token = 0; token < tokens; ++token) {
    starts[token] = into.OffsetOf(places[token].start);
    ends[token] = into.OffsetOf(places[token].end);
  }
  into.tokens += tokens;
}

PyObject* Places(PyObject*, PyObject* text) {
  Bytes bytes;
  if (!GetBytes(text, "places", bytes)) return nullptr;
  PlacesInto into;
  into.most = MostTokens(bytes.size);
  if (bytes.isStr && !bytes.isAscii) into.text = bytes.data;
  velmora_stream* stream = nullptr;
  const bool ready = Reserve(into.counts, into.most * sizeof(std::int32_t)) &&
                     Reserve(into.starts, into.most * sizeof(long long)) &&
                     Reserve(into.ends, into.most * sizeof(long long)) &&
                     (stream = velmora_stream_create(TakePlaces, &into, VELMORA_PLACES));
  if (ready) {
    Py_BEGIN_ALLOW_THREADS;
    velmora_stream_feed(stream, bytes.data, static_cast<std::size_t>(bytes.size));
    velmora_stream_finish(stream);
    velmora_stream_free(stream);
    Py_END_ALLOW_THREADS;
  }
  Release(bytes);
  if (!ready || into.tooMany) {
    Free(into.counts);
    Free(into.starts);
    Free(into.ends);
    return ready ? PyErr_Format(PyExc_SystemError, "places() found more tokens than it can")
                 : PyErr_NoMemory();
  }
  Keep(into.counts, into.tokens * sizeof(std::int32_t));
  Keep(into.starts, into.tokens * sizeof(long long));
  Keep(into.ends, into.tokens * sizeof(long long));
  PyObject* startArray = NewArray("q", into.starts, into.tokens);
  PyObject* endArray = NewArray("q", into.ends, into.tokens);
  PyObject* countArray = NewArray("i", into.counts, into.tokens);
  PyObject* result = startArray && endArray && countArray
                         ? PyTuple_Pack(3, startArray, endArray, countArray)
                         : nullptr;
  Py_XDECREF(startArray);
  Py_XDECREF(endArray);
  Py_XDECREF(countArray);
  return result;
}

PyObject* Explain(PyObject*, PyObject* token) {
  Bytes bytes;
  if (!GetBytes(token, "explain", bytes)) return nullptr;
  const auto size = static_cast<std::size_t>(bytes.size);
  auto* reasons = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (reasons == nullptr) {
    Release(bytes);
    return PyErr_NoMemory();
  }
  velmora_explain(bytes.data, size, reasons);
  // A character of a str has the reason of its first byte: only '0' and '.', each one
  // byte, have reasons of their own, and the bytes of any other character are alike.
  std::size_t kept = size;
  if (bytes.isStr) {
    kept = 0;
    for (std::size_t at = 0; at < size; ++at) {
      if (StartsACharacter(bytes.data[at])) reasons[kept++] = reasons[at];
    }
  }
  Release(bytes);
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
     "NUL too. Raises TypeError for anything but a str or a bytes-like object."},
    {"count_all", CountAll, METH_O,
     "count_all($module, text, /)\n--\n\n"
     "The counts of every token of a text, split as the program splits its input, as a\n"
     "velmora.Array('i'), which memoryview and numpy.asarray take without a copy. Space,\n"
     "tab, line feed, vertical tab, form feed and carriage return separate tokens; a NUL\n"
     "byte ends the text."},
    {"places", Places, METH_O,
     "places($module, text, /)\n--\n\n"
     "Every token of a text as three velmora.Array: its starts and ends ('q', offsets in\n"
     "characters of a str, in bytes otherwise) and its counts ('i')."},
    {"explain", Explain, METH_O,
     "explain($module, token, /)\n--\n\n"
     "Why each character of a str (each byte of a bytes-like object) counts or not: one\n"
     "byte of reason for each, the values of velmora.Reason."},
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
                "an Array's 'q' holds the interface's 64-bit places");
  if (arrayModuleClass == nullptr) {
    PyObject* arrayModule = PyImport_ImportModule("array");
    if (arrayModule == nullptr) return nullptr;
    arrayModuleClass = PyObject_GetAttrString(arrayModule, "array");
    Py_DECREF(arrayModule);
    if (arrayModuleClass == nullptr) return nullptr;
  }
  if (arrayClass == nullptr) {
    arrayClass = PyType_FromSpec(&arraySpec);
    if (arrayClass == nullptr) return nullptr;
  }
  PyObject* created = PyModule_Create(&module);
  if (created == nullptr) return nullptr;
  if (PyModule_AddObjectRef(created, "Array", arrayClass) != 0 ||
      PyModule_AddStringConstant(created, "__version__", VELMORA_PYTHON_VERSION) != 0 ||
      PyModule_AddStringConstant(created, "engine_version", velmora_version()) != 0) {
    Py_DECREF(created);
    return nullptr;
  }
  return created;
}

// velmora._velmora: the C interface (velmora/velmora.h) for Python. It only converts: a
// str is counted on its UTF-8 bytes, as the program counts what is typed, and places and
// reasons are given back in its characters; every rule stays in the engine.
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

// array.array, which holds the answers in bulk as one buffer.
PyObject* arrayType = nullptr;

// The bytes of a text or token: a str's UTF-8, or a bytes-like object's own buffer.
struct Bytes {
  const char* data = nullptr;
  Py_ssize_t size = 0;
  bool isStr = false;
  bool hasView = false;
  Py_buffer view{};
};

// Fills `bytes` from `object`, or sets the error and returns false.
bool GetBytes(PyObject* object, const char* function, Bytes& bytes) {
  if (PyUnicode_Check(object)) {
    bytes.data = PyUnicode_AsUTF8AndSize(object, &bytes.size);
    bytes.isStr = true;
    return bytes.data != nullptr;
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

// A run of items that grows as a stream hands them over, with the GIL released: no
// Python call, and a failure to grow kept to be told afterwards.
template <typename Item>
struct Grown {
  Item* items = nullptr;
  std::size_t size = 0;
  std::size_t room = 0;
  bool failed = false;

  Grown() = default;
  Grown(const Grown&) = delete;
  Grown& operator=(const Grown&) = delete;
  ~Grown() { std::free(items); }

  void Add(const Item* more, std::size_t count) {
    if (failed) return;
    if (size + count > room) {
      std::size_t wanted = room < 1024 ? 1024 : room * 2;
      while (wanted < size + count) wanted *= 2;
      void* grown = std::realloc(items, wanted * sizeof(Item));
      if (grown == nullptr) {
        failed = true;
        return;
      }
      items = static_cast<Item*>(grown);
      room = wanted;
    }
    std::memcpy(items + size, more, count * sizeof(Item));
    size += count;
  }
};

// What a stream hands over: every token's count, and its place when asked for.
struct Answers {
  Grown<std::int32_t> counts;
  Grown<velmora_place> places;
};

void TakeTokens(void* context, const std::int32_t* counts, const velmora_place* places,
                std::size_t tokens) {
  Answers& answers = *static_cast<Answers*>(context);
  answers.counts.Add(counts, tokens);
  if (places != nullptr) answers.places.Add(places, tokens);
}

// Counts every token of `bytes` through a stream, without the GIL: the text is one piece,
// and a token of any length costs no more memory than a short one.
bool CountText(const Bytes& bytes, unsigned flags, Answers& answers) {
  velmora_stream* stream = velmora_stream_create(TakeTokens, &answers, flags);
  if (stream == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  Py_BEGIN_ALLOW_THREADS;
  velmora_stream_feed(stream, bytes.data, static_cast<std::size_t>(bytes.size));
  velmora_stream_finish(stream);
  velmora_stream_free(stream);
  Py_END_ALLOW_THREADS;
  if (answers.counts.failed || answers.places.failed) {
    PyErr_NoMemory();
    return false;
  }
  return true;
}

// A new array.array of `typecode` holding `count` items copied from `items`, in one copy:
// the array reads them through a view, which is gone before they are.
template <typename Item>
PyObject* NewArray(const char* typecode, Item* items, std::size_t count) {
  PyObject* array = PyObject_CallFunction(arrayType, "s", typecode);
  if (array == nullptr || count == 0) return array;
  PyObject* view = PyMemoryView_FromMemory(
      reinterpret_cast<char*>(items), static_cast<Py_ssize_t>(count * sizeof(Item)), PyBUF_READ);
  if (view == nullptr) {
    Py_DECREF(array);
    return nullptr;
  }
  PyObject* done = PyObject_CallMethod(array, "frombytes", "O", view);
  Py_DECREF(view);
  if (done == nullptr) {
    Py_DECREF(array);
    return nullptr;
  }
  Py_DECREF(done);
  return array;
}

// Whether a byte of UTF-8 starts a character (is not one of its continuation bytes).
bool StartsACharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

PyObject* Count(PyObject*, PyObject* token) {
  Bytes bytes;
  if (!GetBytes(token, "count", bytes)) return nullptr;
  const std::int32_t count = velmora_count(bytes.data, static_cast<std::size_t>(bytes.size));
  Release(bytes);
  return PyLong_FromLong(count);
}

PyObject* CountAll(PyObject*, PyObject* text) {
  Bytes bytes;
  if (!GetBytes(text, "count_all", bytes)) return nullptr;
  Answers answers;
  const bool counted = CountText(bytes, 0, answers);
  Release(bytes);
  if (!counted) return nullptr;
  return NewArray("i", answers.counts.items, answers.counts.size);
}

PyObject* Places(PyObject*, PyObject* text) {
  Bytes bytes;
  if (!GetBytes(text, "places", bytes)) return nullptr;
  Answers answers;
  if (!CountText(bytes, VELMORA_PLACES, answers)) {
    Release(bytes);
    return nullptr;
  }
  // The places, as offsets into what was given: characters of a str, bytes otherwise.
  const std::size_t tokens = answers.counts.size;
  Grown<long long> starts;
  Grown<long long> ends;
  std::uint64_t byte = 0;
  long long character = 0;
  const auto offsetOf = [&](std::uint64_t at) {
    if (!bytes.isStr) return static_cast<long long>(at);
    for (; byte < at; ++byte) character += StartsACharacter(bytes.data[byte]) ? 1 : 0;
    return character;
  };
  for (std::size_t token = 0; token < tokens; ++token) {
    const long long start = offsetOf(answers.places.items[token].start);
    const long long end = offsetOf(answers.places.items[token].end);
    starts.Add(&start, 1);
    ends.Add(&end, 1);
  }
  Release(bytes);
  if (starts.failed || ends.failed) return PyErr_NoMemory();
  PyObject* startArray = NewArray("q", starts.items, starts.size);
  PyObject* endArray = startArray ? NewArray("q", ends.items, ends.size) : nullptr;
  PyObject* countArray = endArray ? NewArray("i", answers.counts.items, tokens) : nullptr;
  PyObject* result = countArray ? PyTuple_Pack(3, startArray, endArray, countArray) : nullptr;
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
     "The counts of every token of a text, split as the program splits its input, as an\n"
     "array.array('i'). Space, tab, line feed, vertical tab, form feed and carriage return\n"
     "separate tokens; a NUL byte ends the text."},
    {"places", Places, METH_O,
     "places($module, text, /)\n--\n\n"
     "Every token of a text as three arrays: its starts and ends (array.array('q'),\n"
     "offsets in characters of a str, in bytes otherwise) and its counts\n"
     "(array.array('i'))."},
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
  static_assert(sizeof(int) == sizeof(std::int32_t) && sizeof(long long) == sizeof(std::int64_t),
                "array.array's 'i' and 'q' are the interface's 32-bit counts and 64-bit places");
  if (arrayType == nullptr) {
    PyObject* arrayModule = PyImport_ImportModule("array");
    if (arrayModule == nullptr) return nullptr;
    arrayType = PyObject_GetAttrString(arrayModule, "array");
    Py_DECREF(arrayModule);
    if (arrayType == nullptr) return nullptr;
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

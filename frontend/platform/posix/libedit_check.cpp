// Holds the declarations of libedit.h against libedit's own header: a build that finds
// the header fails where the two differ. Nothing here is called.
#include <histedit.h>

#include <cstddef>
#include <type_traits>

#include "libedit.h"

namespace {

// A type of libedit's header as libedit.h names it.
template <typename Type>
struct Declared {
  using type = Type;
};
// The two headers give their types the same names in different namespaces, so the compiler sees
// unrelated types. These specialisations pair them up; any other type, such as `int`, stands for
// itself.
template <>
struct Declared<EditLine*> {
  using type = libedit::EditLine*;
};
template <>
struct Declared<History*> {
  using type = libedit::History*;
};
template <>
struct Declared<HistEvent*> {
  using type = libedit::HistEvent*;
};
// The const belongs to the type pointed at, so this pointer needs a specialisation of its own.
template <>
struct Declared<const LineInfo*> {
  using type = const libedit::LineInfo*;
};

// A pointer to a function of libedit's header as libedit.h declares it.
template <typename Function>
struct DeclaredPointer;
// Translates the result and each argument in turn: `const LineInfo*(EditLine*)` becomes `const
// libedit::LineInfo* (*)(libedit::EditLine*)`.
template <typename Result, typename... Arguments>
struct DeclaredPointer<Result(Arguments...)> {
  using type = typename Declared<Result>::type (*)(typename Declared<Arguments>::type...);
};
// A function with a trailing `...` has a different type, which the specialisation above does not
// match; `history` and `el_set` need this one.
template <typename Result, typename... Arguments>
struct DeclaredPointer<Result(Arguments..., ...)> {
  using type = typename Declared<Result>::type (*)(typename Declared<Arguments>::type..., ...);
};

// `Function` is a bare function type, as decltype gives for a function's name, while `Pointer` is
// the type of a member of Calls.
template <typename Pointer, typename Function>
constexpr bool kSameCall = std::is_same_v<Pointer, typename DeclaredPointer<Function>::type>;

using libedit::Calls;
static_assert(kSameCall<decltype(Calls::historyInit), decltype(history_init)>);
static_assert(kSameCall<decltype(Calls::historyEnd), decltype(history_end)>);
static_assert(kSameCall<decltype(Calls::history), decltype(history)>);
static_assert(kSameCall<decltype(Calls::init), decltype(el_init)>);
static_assert(kSameCall<decltype(Calls::end), decltype(el_end)>);
static_assert(kSameCall<decltype(Calls::set), decltype(el_set)>);
static_assert(kSameCall<decltype(Calls::gets), decltype(el_gets)>);
static_assert(kSameCall<decltype(Calls::line), decltype(el_line)>);
static_assert(kSameCall<decltype(Calls::cursor), decltype(el_cursor)>);
static_assert(kSameCall<decltype(Calls::deleteString), decltype(el_deletestr)>);

// These structs cross into the library by pointer, so each side reads and writes at its own
// header's offsets; a difference in layout would corrupt data without any error when loading.
static_assert(sizeof(libedit::HistEvent) == sizeof(HistEvent));
static_assert(offsetof(libedit::HistEvent, num) == offsetof(HistEvent, num));
static_assert(offsetof(libedit::HistEvent, str) == offsetof(HistEvent, str));
static_assert(sizeof(libedit::LineInfo) == sizeof(LineInfo));
static_assert(offsetof(libedit::LineInfo, buffer) == offsetof(LineInfo, buffer));
static_assert(offsetof(libedit::LineInfo, cursor) == offsetof(LineInfo, cursor));
static_assert(offsetof(libedit::LineInfo, lastchar) == offsetof(LineInfo, lastchar));

// These go through variadic calls as plain ints, where no signature check could notice a wrong
// number.
static_assert(libedit::kPrompt == EL_PROMPT && libedit::kEditor == EL_EDITOR &&
              libedit::kSignal == EL_SIGNAL && libedit::kBind == EL_BIND &&
              libedit::kAddFunction == EL_ADDFN && libedit::kHistory == EL_HIST);
static_assert(libedit::kSetSize == H_SETSIZE && libedit::kEnter == H_ENTER);
static_assert(libedit::kEndOfInput == CC_EOF && libedit::kRefresh == CC_REFRESH &&
              libedit::kError == CC_ERROR);

}  // namespace

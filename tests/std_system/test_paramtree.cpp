/*
 * Exercises T_TreeParam, which turns a byte buffer of brace-delimited objects into a tree of
 * objects (tag and value) and parameters (tag=value). Each test builds a TByteVector from text and
 * calls Parse or LoadFromFile with a TError. It then either flattens Items through Picture and
 * compares the text, or compares the error's code, main message and place details. The tests also
 * cover objects kept after a later failure, the cap on nesting, and the static reserved-symbol
 * check.
 */
#include <gtest/gtest.h>

#include "log_test_support.h"
#include "zr_paramtree.h"

using namespace Korvel::System;
using namespace Korvel::System::Test;

namespace {

// Copies each char as one byte, so UTF-8 literals in this source reach the parser as their raw
// UTF-8 bytes.
TByteVector TextBytes(const std::string& pText) { return TByteVector(pText.begin(), pText.end()); }

// "tag name{param=value,{sub ...}}" - a compact picture of a parsed tree.
std::wstring Picture(const std::vector<std::unique_ptr<T_TreeParamObject>>& pItems)
{
    std::wstring text;
    for (const auto& item : pItems) {
        if (!text.empty())
            text += L',';
        // A parameter renders as tag=value. Anything else renders recursively as {tag
        // value{children}}, so an object with no sub-items shows as {tag value{}} and each level
        // of nesting adds a pair of braces.
        if (item->Type == T_TreeParamObject::C_Param)
            text += item->Tag + L'=' + item->Value;
        else
            text += L'{' + item->Tag + L' ' + item->Value + L'{' + Picture(item->SubItems) + L"}}";
    }
    return text;
}

} // namespace

TEST(TreeParam, ParsesObjectsParametersQuotesAndComments)
{
    // The input mixes CRLF and LF ends, text outside any object, three comment styles, and single,
    // double and bracket quoting. It also has a comment straight after a value, a nested object
    // and a quoted value spanning a line. The expected picture shows that text after the object
    // name up to the line end ('ignored = 1') is dropped, and that '=' and '#' inside quotes are
    // kept.
    const std::string file = "# header comment\r\n"
                             "junk outside objects\n"
                             "{event 'Журнал напряжения' ignored = 1\n"
                             "  code = 1 // the code\n"
                             "  name = \"Пропадание фазы\"\n"
                             "  /* block\n comment */ text=[a = b # c]\n"
                             "  after = value# no blank before the comment\n"
                             "  next = 2\n"
                             "  { sub 'x y'\n"
                             "    deep = 'multi\nline'\n"
                             "  }\n"
                             "}\n"
                             "{ 'quoted tag' name\n}\n";
    TByteVector buf = TextBytes(file);
    T_TreeParam tree;
    TError err;
    ASSERT_TRUE(tree.Parse(err, buf)) << err.GetFrStr();
    EXPECT_EQ(Picture(tree.Items), L"{event Журнал напряжения{code=1,name=Пропадание фазы,text=a = b # c,"
                                   L"after=value,next=2,{sub x y{deep=multi\nline}}}},{quoted tag name{}}");
    // Parse works on the buffer in place: after it succeeds no CR byte is left in buf.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), '\r'), 0);
}

TEST(TreeParam, ErrorsCarryTheirPlace)
{
    struct Case {
        const char* Text;
        std::wstring Message;
        std::wstring Details;
    };
    const Case cases[] = {
        {"{tag\n}", L"Отсутствует название объекта", L"Строка 1, колонка 4"},
        {"{tag # comment\n}", L"Отсутствует название объекта", L"Строка 1, колонка 14"},
        {"{", L"Отсутствует название объекта", L"Строка 0, колонка 0"},
        {"{= n\n}", L"Неправильный формат заголовка объекта", L"Строка 1, колонка 1"},
        {"{t n\n a = 'x\n}", L"Не найден замыкающий обрамитель", L"Строка 2, колонка 5"},
        {"{t n\n a = 1\n", L"Неожиданный конец файла", L""},
        {"{t n\n a = \n}", L"Отсутствует значение параметра", L"Строка 2, колонка 5"},
        {"{t n\n = 5\n}", L"Отсутствует имя параметра", L"Строка 2, колонка 1"},
        {"{t n\n a # = 1\n}", L"Ошибка парсинга", L"Строка 2, колонка 3"},
        {"{t n\n a = =\n}", L"Ошибка парсинга", L"Строка 2, колонка 5"},
        {"{t n\n a", L"Неожиданный конец файла", L""},
        {"{t n\n a b", L"Ошибка парсинга", L"Строка 0, колонка 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TByteVector buf = TextBytes(c.Text);
        T_TreeParam tree;
        TError err;
        EXPECT_FALSE(tree.Parse(err, buf));
        // Each failing case carries C_ERC_InvalidData as its last code, whatever the message.
        ASSERT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Message);
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
    }
}

TEST(TreeParam, ObjectsBeforeTheFailureStayAndNestingIsCapped)
{
    // Object b fails on an empty value, so a stays in Items while b and the later c do not appear.
    TByteVector buf = TextBytes("{a 1\n x = 1\n}\n{b 2\n y =\n}\n{c 3\n}\n");
    T_TreeParam tree;
    TError err;
    EXPECT_FALSE(tree.Parse(err, buf));
    EXPECT_EQ(Picture(tree.Items), L"{a 1{x=1}}");

    // Forty unclosed headers; the last error reported is the nesting message, not the end-of-file
    // one.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "{o n\n";
    buf = TextBytes(deep);
    // Both are cleared so Items and GetLastItem reflect only the second parse.
    tree.Clear();
    err.Clear();
    EXPECT_FALSE(tree.Parse(err, buf));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Превышена вложенность объектов");
}

TEST(TreeParam, LoadsFilesAndChecksReservedSymbols)
{
    TTempFolder dir;
    // The file starts with the UTF-8 mark and uses CRLF; the expected tree shows both are handled.
    WriteBytes(dir.Path() / "events.dat", "\xEF\xBB\xBF{e 1\r\n k = v\r\n}\r\n");
    T_TreeParam tree;
    TError err;
    ASSERT_TRUE(tree.LoadFromFile(err, dir.W("events.dat")));
    ASSERT_TRUE(tree.LoadFromFile(err, dir.W("events.dat"))); // loading again replaces the tree
    EXPECT_EQ(Picture(tree.Items), L"{e 1{k=v}}");
    // A failed load leaves Items empty, so the tree loaded twice above is gone.
    EXPECT_FALSE(tree.LoadFromFile(err, dir.W("missing.dat")));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка открытия файла");
    EXPECT_TRUE(tree.Items.empty());

    err.Clear();
    EXPECT_TRUE(T_TreeParam::CheckSymbReserved(err, L"ab", 1));
    EXPECT_FALSE(T_TreeParam::CheckSymbReserved(err, L"a\nb{", 3));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Parse);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Недопустимый символ");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Строка 2, колонка 1");
}

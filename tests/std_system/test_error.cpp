/*
 * Checks TError, which collects error items (code, sub code, context code, main message, details,
 * class and method, recommendation) and shows the last one as a single line of text. The shortcut
 * setters append an item per call. GetFrStr builds the text from the last item's main message, or
 * the code's table text when there is none, then details or the sub code's text in parentheses,
 * then the recommendation. GetErrText reads a text table that must answer alike from any thread.
 * Set_OpenError and Set_FileError turn system error numbers into sub codes or cause texts.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <vector>

#include "zr_error.h"

using namespace Korvel::System;

TEST(Error, EmptyErrorIsQuiet)
{
    // With no item the text is empty and every Is check is false. SetLastDetails on an empty error
    // creates no item, so GetLastItem stays null.
    TError err;
    EXPECT_EQ(err.GetFrStr(), L"");
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoError);
    EXPECT_FALSE(err.IsError());
    EXPECT_FALSE(err.IsCancel() || err.IsParse() || err.IsNoData() || err.IsTimeOut() || err.IsDevError());
    err.SetLastDetails(L"x");
    EXPECT_FALSE(err.IsError());
    EXPECT_EQ(err.GetLastItem(), nullptr);
}

TEST(Error, TextTableAndGaps)
{
    // Codes with no entry in the table fall back to a numbered generic text.
    EXPECT_EQ(TError::GetErrText(static_cast<E_ErrorCode>(13)), L"Ошибка #13");
    EXPECT_EQ(TError::GetErrText(static_cast<E_ErrorCode>(302)), L"Ошибка #302");
    EXPECT_EQ(TError::GetErrText(C_ERC_VX5_DBEXCP), L"Исключение при запросе к БД");
    EXPECT_EQ(TError::GetErrText(C_ERC_UnknownDevice), L"Неизвестнео устройство");
    EXPECT_EQ(TError::GetErrText(C_ERC_IP_NoPortAnswer),
              L"На указанном порту сервер не ответил. Выключен или неправильный порт.");
}

// The table may be built by whichever thread asks first; every thread must read the same texts.
TEST(Error, TextTableReadFromManyThreads)
{
    // Each thread writes only its own slot of wrong, so the counts need no lock, and they are read
    // only after every join.
    constexpr int C_Threads = 8;
    std::vector<int> wrong(C_Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < C_Threads; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 200; ++i) {
                if (TError::GetErrText(C_ERC_NoData) != L"Отсутствуют данные для обработки" ||
                    TError::GetErrText(C_ERC_VX5_SerialAlreadyExist) !=
                        L"Счётчик с таким серийным номером уже зарегистрирован")
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(C_Threads, 0));
}

TEST(Error, DisplayRules)
{
    struct Case {
        const char* name;
        void (*fill)(TError&);
        std::wstring shown;
    };
    // Details in parentheses take the place of the sub code's text. A main message equal to the
    // sub code's text is shown once; a different one keeps the sub code's text after it. A
    // recommendation follows after ". " exactly as given, so "R." ends in its own dot. With two
    // calls, only the second item shows.
    const Case cases[] = {
        {"main message alone", [](TError& e) { e.Set_Parse(L"M", L""); }, L"M"},
        {"table text when no main message", [](TError& e) { e.Set_TimeOut(L"", L""); }, L"Таймаут операции"},
        {"details beat the sub code",
         [](TError& e) { e.Set(C_ERC_CommonRead, C_ERC_Parse, 0, L"", L"D", L"", L""); }, L"Ошибка чтения (D)"},
        {"sub code when no details", [](TError& e) { e.Set_DevError(C_ERC_DLMS_AccesDenied, 3, L"", L""); },
         L"Ошибка обмена с устройством (Запрос на чтение/запись отклонён)"},
        {"a refusal named by its answer says it once",
         [](TError& e) { e.Set_DevError(C_ERC_DLMS_ObjectUndefined, 4, L"Объект не определён", L""); },
         L"Объект не определён"},
        {"a refusal with a message of its own keeps the answer",
         [](TError& e) { e.Set_DevError(C_ERC_DLMS_ObjectUndefined, 4, L"M", L""); }, L"M (Объект не определён)"},
        {"the recommendation follows", [](TError& e) { e.Set(C_ERC_CommonRead, C_ERC_NoError, 0, L"M", L"D", L"", L"R."); },
         L"M (D). R."},
        {"no release", [](TError& e) { e.Set_NoRelease(L"D"); }, L"Функционал не реализован (D)"},
        {"only the last item shows",
         [](TError& e) {
             e.Set_Parse(L"first", L"");
             e.Set_Send(L"second", L"");
         },
         L"second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TError err;
        c.fill(err);
        EXPECT_EQ(err.GetFrStr(), c.shown);
    }
}

TEST(Error, ShortcutsStoreTheirCodes)
{
    // Four shortcut calls leave four items. Set_DevError stores both the sub code and the context
    // code it is given.
    TError err;
    err.Set_DataFormat(L"", L"");
    EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
    err.Set_NotSupported(L"", L"");
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoSupportedMode);
    err.Set_Receive(L"", L"");
    EXPECT_EQ(err.GetLastCode(), C_ERC_Recieve);
    err.Set_DevError(C_ERC_DLMS_AccesDenied, 3, L"", L"");
    EXPECT_TRUE(err.IsDevError());
    EXPECT_EQ(err.GetLastSubCode(), C_ERC_DLMS_AccesDenied);
    EXPECT_EQ(err.GetLastCtxCode(), 3);
    EXPECT_EQ(err.Items.size(), 4u);
    err.Clear();
    EXPECT_FALSE(err.IsError());
}

TEST(Error, FullSetKeepsRecommendationAndClassApart)
{
    TError err;
    // Argument order is code, sub code, context code, main message, details, class and method,
    // recommendation. The class and method are stored in the item but left out of the text.
    err.Set(C_ERC_Busy, C_ERC_NoError, 7, L"M", L"D", L"Cls::Meth", L"R");
    const auto* item = err.GetLastItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ClassMethod, L"Cls::Meth");
    EXPECT_EQ(item->MesRecomm, L"R");
    EXPECT_EQ(item->CtxCode, 7);
    EXPECT_EQ(err.GetFrStr(), L"M (D). R");
}

TEST(Error, ExceptionTextIsTakenByteForByte)
{
    TError err;
    // Each byte of the exception text becomes one wchar_t of the same value, so 0xE0 stays 0xE0
    // rather than being decoded. The second argument ends up as the details.
    err.Set_Exception(std::runtime_error("bad \xE0"), L"TCls::Meth");
    EXPECT_EQ(err.GetLastCode(), C_ERC_Exception);
    EXPECT_EQ(err.GetLastItem()->MesMain, std::wstring(L"bad ") + wchar_t(0xE0));
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"TCls::Meth");
}

// The common socket failures are told in Russian, whichever family their number comes from; the unreachable
// ones, as the time-out, say the address cannot be reached. Any other number is named as the system's code, with
// no second "Ошибка" beside the message's own.
TEST(Error, OpenErrorMapsWindowsAndPosixNumbers)
{
    struct Case {
        int number;
        E_ErrorCode sub;
        const wchar_t* cause; // where there is no sub code
    };
    // Each row gives a system error number and the sub code it maps to, or, where no sub code
    // fits, the cause text expected inside the parentheses; the code is CommonOpen in every row.
    const Case cases[] = {
        {10060, C_ERC_IP_NoAddr, nullptr},       {ETIMEDOUT, C_ERC_IP_NoAddr, nullptr},
        {10061, C_ERC_IP_NoPortAnswer, nullptr}, {ECONNREFUSED, C_ERC_IP_NoPortAnswer, nullptr},
        {10022, C_ERC_IP_BadAddr, nullptr},      {EINVAL, C_ERC_IP_BadAddr, nullptr},
        {EHOSTUNREACH, C_ERC_IP_NoAddr, nullptr}, {10065, C_ERC_IP_NoAddr, nullptr},
        {ENETUNREACH, C_ERC_IP_NoAddr, nullptr}, {10051, C_ERC_IP_NoAddr, nullptr},
        {EHOSTDOWN, C_ERC_IP_NoAddr, nullptr},   {EADDRNOTAVAIL, C_ERC_IP_BadAddr, nullptr},
        {EAFNOSUPPORT, C_ERC_IP_BadAddr, nullptr},
        {ECONNRESET, C_ERC_NoError, L"Соединение сброшено удалённой стороной"},
        {10054, C_ERC_NoError, L"Соединение сброшено удалённой стороной"},
        {ECONNABORTED, C_ERC_NoError, L"Соединение прервано"},
        {ENETDOWN, C_ERC_NoError, L"Сеть не работает"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        TError err;
        err.Set_OpenError(c.number, L"M", L"");
        EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
        EXPECT_EQ(err.GetLastSubCode(), c.sub);
        EXPECT_EQ(err.GetFrStr(), L"M (" + (c.cause != nullptr ? c.cause : TError::GetErrText(c.sub)) + L")");
    }
    // An unknown number leaves the sub code empty and appends its value after the details. With no
    // message at all, the table text of CommonOpen leads.
    TError other;
    other.Set_OpenError(5, L"M", L"D");
    EXPECT_EQ(other.GetFrStr(), L"M (D код системы 5)");
    EXPECT_EQ(other.GetLastSubCode(), C_ERC_NoError);
    TError negative;
    negative.Set_OpenError(-3, L"", L"");
    EXPECT_EQ(negative.GetFrStr(), L"Ошибка открытия (код системы -3)");
}

// A file's failure is told by its cause after the file's name, with the system's number kept as the context code;
// a number of no known cause is named as the system's code, and no number adds nothing.
TEST(Error, FileErrorTellsItsCauseAfterTheName)
{
    // The number is kept as the context code. The text is the file name, then a colon and the
    // cause, or the name alone when the number is 0.
    const struct {
        int Number;
        const wchar_t* Shown;
    } cases[] = {
        {ENOSPC, L"M (/d/f: на диске нет места)"},
        {EROFS, L"M (/d/f: диск только для чтения)"},
        {EFBIG, L"M (/d/f: файл больше допустимого размера)"},
        {12345, L"M (/d/f: код системы 12345)"},
        {0, L"M (/d/f)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        TError err;
        err.Set_FileError(C_ERC_CommonWrite, c.Number, L"M", L"/d/f");
        EXPECT_EQ(err.GetLastCode(), C_ERC_CommonWrite);
        EXPECT_EQ(err.GetLastCtxCode(), c.Number);
        EXPECT_EQ(err.GetFrStr(), c.Shown);
    }
}

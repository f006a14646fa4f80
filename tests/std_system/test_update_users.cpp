/*
 * Checks the update server's account list: accounts get salted pbkdf2-sha256 hashes through
 * AddNewUser or SetPassword, are found by login or ID, and pass CheckLogin only when enabled and
 * the password matches. Fixture files are built by UsrAccount, UsrAccounts and UsrFile: a
 * top-level struct whose field 1 is the ID counter and whose field 2 is an Array16 of account
 * structs. A list filled by Init never chooses its own file, so each Save needs FileName set by
 * the caller first. The load test pairs each kind of broken file with the exact error code and
 * text it must give.
 */
#include <gtest/gtest.h>

#include <string>

#include "log_test_support.h"
#include "test_zrs.h"
#include "zr_crypto.h"
#include "zr_update_classes.h"

// The update server's register of accounts: its file, its lookups and its password checks. Fixture files
// are written with the test peers' own ZRS codec, never with the code under test.
namespace UpdUsersTest {

using namespace Korvel::System;
using namespace Korvel::Test;
using Korvel::System::Test::ReadBytes;
using Korvel::System::Test::TTempFolder;
using Korvel::System::Test::WriteBytes;

// Builds one account struct in the file's layout: field 1 the ID as UInt32, field 2 the login,
// field 3 the stored hash text, fields 4 and 5 two UTF-16 texts, field 6 the value 1 and field 7 a
// false Bool. Field 4 is what GetUserNameByLogin returns. pEnabledTag lets a test write field 6
// with another tag, such as UInt8, so that one account fails to parse.
S_TestZrs UsrAccount(uint32_t pID, const std::string& pLogin, uint8_t pEnabledTag = TestZrsTag::Bool)
{
    return TestZrs_Struct(TestZrsTag::TagStruct,
                          {{1, TestZrs_Int(TestZrsTag::UInt32, pID)},
                           {2, TestZrs_Utf8(TestZrsTag::VisibleString8, pLogin)},
                           {3, TestZrs_Utf8(TestZrsTag::VisibleString8, "pbkdf2-sha256$1$00$00")},
                           {4, TestZrs_Utf16(L"Иванов")},
                           {5, TestZrs_Utf16(L"")},
                           {6, TestZrs_Int(pEnabledTag, 1)},
                           {7, TestZrs_Int(TestZrsTag::Bool, 0)}});
}

// Encodes a top-level TagStruct from the field map with the test codec. It returns the bytes as
// std::string so WriteBytes can take them and file.find can search them.
std::string UsrFile(std::map<uint8_t, S_TestZrs> pFields)
{
    const TByteVector bytes = TestZrs_Encode(TestZrs_Struct(TestZrsTag::TagStruct, std::move(pFields)));
    return std::string(bytes.begin(), bytes.end());
}

// Wraps account structs in an Array16 of TagStruct elements, which is the form a load expects in
// field 2.
S_TestZrs UsrAccounts(std::vector<S_TestZrs> pAccounts)
{
    return TestZrs_Array(TestZrsTag::Array16, TestZrsTag::TagStruct, std::move(pAccounts));
}

// IDs count up from 1 in the order accounts are added. The last argument of AddNewUser sets Admin,
// and a new account starts disabled with an empty Name.
TEST(UpdateUsers, ANewAccountIsDisabledUntilEnabledAndThenPassesItsPasswordCheck)
{
    T_UPD_UserList users;
    TError err;
    const T_UPD_UserItemPTR first = users.AddNewUser(err, "ivanov", "Секрет-1", true);
    ASSERT_TRUE(first) << err.GetFrStr();
    const T_UPD_UserItemPTR second = users.AddNewUser(err, "petrov", "Секрет-2", false);
    ASSERT_TRUE(second) << err.GetFrStr();
    EXPECT_EQ(first->ID, 1u);
    EXPECT_EQ(second->ID, 2u);
    EXPECT_FALSE(first->Enabled);
    EXPECT_TRUE(first->Admin);
    EXPECT_TRUE(first->Name.empty());
    // Lookups return the list's own shared item, so a change made through the pointer AddNewUser
    // gave is what CheckLogin sees.
    EXPECT_EQ(users.GetUserByLogin("ivanov"), first);
    EXPECT_EQ(users.GetUserByID(2), second);

    // Disabled: found, but no login with it.
    EXPECT_FALSE(users.CheckLogin("ivanov", "Секрет-1"));
    // CheckLogin reads Enabled at the moment of the call, so setting the field on the stored item
    // is all it takes to allow the login.
    first->Enabled = true;
    EXPECT_EQ(users.CheckLogin("ivanov", "Секрет-1"), first);
    // The password must match exactly: another account's password, an empty one and one with a
    // trailing space all fail.
    for (const char* wrong : {"Секрет-2", "", "Секрет-1 "})
        EXPECT_FALSE(users.CheckLogin("ivanov", wrong)) << wrong;
    // The login match is case-sensitive, and an unknown login gives a null result rather than an
    // error.
    EXPECT_FALSE(users.CheckLogin("Ivanov", "Секрет-1")) << "letter case counts";
    EXPECT_FALSE(users.CheckLogin("sidorov", "Секрет-1"));
    first->Enabled = false;
    EXPECT_FALSE(users.CheckLogin("ivanov", "Секрет-1"));

    // The same password twice gives two different salts.
    EXPECT_NE(first->Password.find("pbkdf2-sha256$"), std::string::npos);
    // A standalone item can hash a password without a list. The same text hashed again must give a
    // different stored string.
    T_UPD_UserItem again;
    ASSERT_TRUE(again.SetPassword(err, "Секрет-1"));
    EXPECT_NE(again.Password, first->Password);
}

// Only a hash of the expected form is ever compared: a password kept in clear, or a damaged hash, matches
// nothing, not even itself.
TEST(UpdateUsers, AStoredValueNotInTheHashFormMatchesNothing)
{
    std::string good;
    TError err;
    ASSERT_TRUE(Crypto_HashPassword(err, "pw", good));
    ASSERT_TRUE(Crypto_CheckPassword(good, "pw"));
    // hashAt is the index just past the last '$', which is the first character of the hash part.
    const std::size_t hashAt = good.rfind('$') + 1;
    std::string flipped = good;
    // Picking '1' when the character is '0' and '0' otherwise always changes it, so the result is
    // still a well-formed hex hash of other bytes.
    flipped[hashAt] = flipped[hashAt] == '0' ? '1' : '0';
    std::string upper = good;
    // An upper-case 'A' is a hex digit, but the check accepts lower-case hex only.
    upper.replace(hashAt, 1, "A");
    const std::string cases[] = {
        "pw",                                      // in clear
        "",                                        //
        flipped,                                   // another hash
        upper,                                     // not lower-case hex
        good.substr(0, good.size() - 2),           // a byte short
        good + "00",                               // a byte long
        "pbkdf2-sha1" + good.substr(13),           // another scheme
        "pbkdf2-sha256$0" + good.substr(20),       // no rounds
        "pbkdf2-sha256$99999999" + good.substr(20), // past the maximum rounds
        good + "$",                                // a fifth part
    };
    for (const std::string& stored : cases) {
        EXPECT_FALSE(Crypto_CheckPassword(stored, "pw")) << stored;
        // Each damaged value is also tried as its own password, so a value kept in clear cannot
        // pass by being compared with itself.
        EXPECT_FALSE(Crypto_CheckPassword(stored, stored)) << stored;
    }
    T_UPD_UserList users;
    T_UPD_UserItemPTR user = users.AddNewUser(err, "clear", "x", false);
    ASSERT_TRUE(user);
    user->Enabled = true;
    // Writing Password directly skips SetPassword. CheckLogin must still refuse the account even
    // though it is enabled and the text is equal.
    user->Password = "x";
    EXPECT_FALSE(users.CheckLogin("clear", "x"));
}

// The file round-trips: the same accounts in the same order with the same counter, and no password text
// in it; numbering goes on from the file's counter.
TEST(UpdateUsers, TheFileRoundTripsAndHoldsNoPassword)
{
    TTempFolder folder;
    T_UPD_UserList written;
    // A FileName must be set before Save, because the list has no file of its own.
    written.FileName = folder.W("users.dat");
    TError err;
    const char* const passwords[] = {"Tr0ub4dor&3", "correct horse", "Пароль"};
    for (const char* password : passwords)
        ASSERT_TRUE(written.AddNewUser(err, std::string("user-") + password[0], password, false)) << err.GetFrStr();
    // ID 2 is the "correct horse" account, the only one that is then enabled and named.
    T_UPD_UserItemPTR named = written.GetUserByID(2);
    named->Name = L"Пётр Сидоров";
    named->Details = L"склад №3";
    named->Enabled = true;
    named->Admin = true;
    ASSERT_TRUE(written.Save(err)) << err.GetFrStr();

    const std::string file = ReadBytes(folder.Path() / "users.dat");
    // The raw file is searched for each password and for a fragment of one, because only hashes
    // may be written.
    for (const char* password : passwords)
        EXPECT_EQ(file.find(password), std::string::npos) << password;
    EXPECT_EQ(file.find("correct"), std::string::npos);

    T_UPD_UserList read;
    ASSERT_TRUE(read.Init(err, folder.W("users.dat"), nullptr)) << err.GetFrStr();
    // Init reads the named file but leaves FileName empty.
    EXPECT_TRUE(read.FileName.empty()) << "Init leaves the file to write to the caller";
    // Every stored field of all three accounts must survive the round trip, the hash text
    // included.
    for (uint32_t id = 1; id <= 3; ++id) {
        const T_UPD_UserItemPTR before = written.GetUserByID(id);
        const T_UPD_UserItemPTR after = read.GetUserByID(id);
        ASSERT_TRUE(after) << id;
        EXPECT_EQ(after->Login, before->Login);
        EXPECT_EQ(after->Password, before->Password);
        EXPECT_EQ(after->Name, before->Name);
        EXPECT_EQ(after->Details, before->Details);
        EXPECT_EQ(after->Enabled, before->Enabled);
        EXPECT_EQ(after->Admin, before->Admin);
    }
    EXPECT_EQ(read.GetUserNameByLogin("user-c"), L"Пётр Сидоров");
    EXPECT_EQ(read.CheckLogin("user-c", "correct horse"), read.GetUserByID(2));
    EXPECT_FALSE(read.CheckLogin("user-T", "Tr0ub4dor&3")) << "still disabled";
    // The counter comes back from the file: three accounts were written, so the next one is 4.
    const T_UPD_UserItemPTR fourth = read.AddNewUser(err, "user-4", "four", false);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->ID, 4u);

    // Saving what was read writes the same bytes but the new account.
    read.FileName = folder.W("again.dat");
    ASSERT_TRUE(read.Save(err));
    T_UPD_UserList third;
    ASSERT_TRUE(third.Init(err, folder.W("again.dat"), nullptr));
    EXPECT_EQ(third.GetUserByID(4)->Login, "user-4");
    // The saved copy carries the counter on as well, so after 4 the next account is 5.
    EXPECT_EQ(third.AddNewUser(err, "user-5", "five", false)->ID, 5u);
}

TEST(UpdateUsers, LookupsTakeTheFirstAccountAndMatchLettersExactly)
{
    TTempFolder folder;
    // The file's counter is 9 while the accounts are 3, 5 and 7, and "anna" appears twice.
    WriteBytes(folder.Path() / "users.dat",
               UsrFile({{1, TestZrs_Int(TestZrsTag::UInt32, 9)},
                        {2, UsrAccounts({UsrAccount(3, "anna"), UsrAccount(5, "anna"), UsrAccount(7, "Boris")})}}));
    T_UPD_UserList users;
    TError err;
    ASSERT_TRUE(users.Init(err, folder.W("users.dat"), nullptr)) << err.GetFrStr();
    // When logins repeat, the lookup returns the first account in file order, here ID 3 rather
    // than 5.
    EXPECT_EQ(users.GetUserByLogin("anna")->ID, 3u);
    EXPECT_EQ(users.GetUserByLogin("boris"), nullptr);
    EXPECT_EQ(users.GetUserByID(7)->Login, "Boris");
    // 9 is only the counter value, so no account has that ID.
    EXPECT_EQ(users.GetUserByID(9), nullptr);
    EXPECT_EQ(users.GetUserNameByLogin("anna"), L"Иванов");
    // An unknown login gives an empty name, not an error.
    EXPECT_EQ(users.GetUserNameByLogin("nobody"), L"");
    // New IDs come from the stored counter (9), not from the highest ID plus one (7 + 1 = 8).
    EXPECT_EQ(users.AddNewUser(err, "new", "x", false)->ID, 9u);
}

// What a load says of a file it cannot take, and what stays of a list that failed half-way.
TEST(UpdateUsers, ALoadNamesWhatIsWrongWithTheFile)
{
    TTempFolder folder;
    // Account 2 writes field 6 as UInt8 rather than Bool. The load fails there after account 1 is
    // already in the list, and the "flag" row checks that it stays.
    const std::string goodThenBad =
        UsrFile({{1, TestZrs_Int(TestZrsTag::UInt32, 4)},
                 {2, UsrAccounts({UsrAccount(1, "one"), UsrAccount(2, "two", TestZrsTag::UInt8),
                                  UsrAccount(3, "x")})}});
    // A struct encoded with the Ready tag instead of TagStruct, so the top level is not a plain
    // structure.
    const TByteVector ready = TestZrs_Encode(TestZrs_Struct(TestZrsTag::Ready));
    struct S_Case {
        const char* Name;
        const char* File; // null: not written
        std::string Bytes;
        E_ErrorCode Code;
        std::wstring Text;
        // 1 when account ID 1 must still be in the list after the failed load, 0 when the list
        // must be empty.
        unsigned Kept;
    };
    const S_Case cases[] = {
        {"no name", nullptr, "", C_ERC_NoData, L"Не найден файл ''", 0},
        {"no file", "missing.dat", "", C_ERC_NoData, L"", 0},
        {"empty file", "empty.dat", "", C_ERC_InvalidData, L"Ошибка разбора файла. Ожидался формат структуры ZRS", 0},
        {"a message", "ready.dat", std::string(ready.begin(), ready.end()), C_ERC_InvalidData,
         L"Ошибка разбора файла. Ожидался формат структуры ZRS", 0},
        {"no counter", "nocounter.dat", UsrFile({{2, UsrAccounts({UsrAccount(1, "one")})}}), C_ERC_InvalidData,
         L"Ошибка разбора файла. Нет счётчика номеров пользователей", 0},
        {"no accounts", "noaccounts.dat", UsrFile({{1, TestZrs_Int(TestZrsTag::UInt32, 1)}}), C_ERC_InvalidData,
         L"Ошибка парсинга. Ожидалось поле [02] Array16", 0},
        {"a flag of another kind", "flag.dat", goodThenBad, C_ERC_Parse,
         L"Не смог разобрать ZRS структуру пользователя", 1},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        UnicodeString name;
        if (c.File != nullptr) {
            name = folder.W(c.File);
            // The "no file" row gets a full path but no file on disk, which gives the not-found
            // error for that path.
            if (std::string(c.Name) != "no file")
                WriteBytes(folder.Path() / c.File, c.Bytes);
        }
        T_UPD_UserList users;
        TError err;
        EXPECT_FALSE(users.Init(err, name, nullptr));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        // An empty Text means the expected message is the not-found text built from the full name.
        // The "no name" row spells it out for an empty name.
        const std::wstring text = c.Text.empty() ? L"Не найден файл '" + name + L"'" : c.Text;
        EXPECT_EQ(err.GetLastItem()->MesMain, text);
        EXPECT_EQ(users.GetUserByID(1) != nullptr, c.Kept == 1);
        // Account 2 is never loaded, whether the load stops before the accounts or at account 2's
        // bad flag.
        EXPECT_EQ(users.GetUserByID(2), nullptr);
    }
}

TEST(UpdateUsers, SavingNeedsAFileTheCallerNamed)
{
    TTempFolder folder;
    T_UPD_UserList users;
    TError err;
    // An empty FileName fails with C_ERC_NoData before anything is written.
    EXPECT_FALSE(users.Save(err));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoData);
    EXPECT_EQ(err.GetFrStr(), L"Не установлен текущий файл");

    users.FileName = folder.W("users.dat");
    // An empty list saves, so the file written holds only the counter and an empty array.
    ASSERT_TRUE(users.Save(err));
    T_UPD_UserList loaded;
    ASSERT_TRUE(loaded.Init(err, folder.W("users.dat"), nullptr));
    // The earlier error is cleared so that GetFrStr shows only the message from the next Save.
    err.Clear();
    EXPECT_FALSE(loaded.Save(err)) << "a load does not choose the file to write";
    EXPECT_EQ(err.GetFrStr(), L"Не установлен текущий файл");
}

} // namespace UpdUsersTest

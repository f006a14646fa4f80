/*
 * Turns enumeration values into display and log text by linear lookup in constant tables of value
 * and text pairs. It also maps DLMS data-access and action results to library error codes. Each
 * public getter pairs one table with one of two fallbacks. NameOrPrefix returns a listed text as
 * is, even when empty, and a prefix with the number otherwise; NameOrNumber also treats an empty
 * text as missing. Lookups scan in table order and stop at the first match, and nothing here holds
 * or changes state.
 */
#include "values/zr_meterenums.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace Korvel::Elmeter {

using namespace Korvel::System;

namespace {

// One row of a text table; Value holds the enumerator as a signed 32-bit number, so one row type
// serves every enumeration.
struct S_EnumText {
    int32_t Value;
    const wchar_t* Text;
};

// One row of a result-to-error table, searched by the same FindItem as the text tables.
struct S_EnumCode {
    int32_t Value;
    E_ErrorCode Code;
};

// Linear search for the first row whose Value equals pValue. N is deduced from the array, so
// adding a row needs no count updated elsewhere.
template <typename TItem, std::size_t N>
const TItem* FindItem(const TItem (&pTable)[N], int32_t pValue) {
    const auto tIt = std::find_if(std::begin(pTable), std::end(pTable),
                                  [pValue](const TItem& pItem) { return pItem.Value == pValue; });
    // An array iterator is a pointer to the row, so the match is returned directly and the end
    // iterator becomes null.
    return tIt == std::end(pTable) ? nullptr : tIt;
}

// Prints the number unsigned, so a negative value wraps: with a 32-bit unsigned int, -1 prints as
// 4294967295.
UnicodeString UnsignedNumber(int32_t pValue) {
    return Str_ConvertToString(static_cast<unsigned int>(pValue));
}

// A listed value gives its text, even an empty one; any other value the prefix and the number.
template <std::size_t N>
UnicodeString NameOrPrefix(const S_EnumText (&pTable)[N], int32_t pValue, const wchar_t* pPrefix) {
    if (const S_EnumText* tItem = FindItem(pTable, pValue)) {
        return tItem->Text;
    }
    // Example: GetName_E_ScriptCmdTag with the unlisted 203 gives "CmdTag # 203".
    return pPrefix + UnsignedNumber(pValue);
}

// A value without a non-empty text gives "# " and the number.
template <std::size_t N>
UnicodeString NameOrNumber(const S_EnumText (&pTable)[N], int32_t pValue) {
    const S_EnumText* tItem = FindItem(pTable, pValue);
    // Example: ProfileTag goes through NameOrPrefix, so its empty row 7 yields an empty string;
    // PushReason goes through this function, so an unlisted 9 yields "# 9".
    if (tItem != nullptr && tItem->Text[0] != L'\0') {
        return tItem->Text;
    }
    return L"# " + UnsignedNumber(pValue);
}

// Keys are the raw numbers of E_ConnectType; a value not listed prints as "# " and its number.
const S_EnumText C_Texts_Name_E_ConnectType[] = {
    {0, L"Unknown"},
    {1, L"IRH"},
    {2, L"TCP"},
    {3, L"ZRS"},
    {4, L"ZigBeeGate"},
    {5, L"RF"},
    {6, L"RS485"},
};

// Keys start at 100, so 0 is unlisted and prints as "MetPr# 0".
const S_EnumText C_Texts_Name_E_MeterProtocolIdent[] = {
    {100, L"Unknown"},
    {101, L"Spodes"},
    {102, L"G61107"},
    {103, L"Spodus"},
};

// Keys 0 to 13 and 255 are listed; any number from 14 to 254 prints as "TrPr# " and the number.
const S_EnumText C_Texts_Name_E_TransportProtocolIdent[] = {
    {0, L"Unknown"},
    {1, L"HDLC"},
    {2, L"IPW"},
    {3, L"SerialPort"},
    {4, L"TCPClient"},
    {5, L"Transparent"},
    {6, L"8N7E"},
    {7, L"ZRS"},
    {8, L"MOST"},
    {9, L"ZigBeeGate"},
    {10, L"TCPServer"},
    {11, L"UDPClient"},
    {12, L"UDPServer"},
    {13, L"RF_AD"},
    {255, L"Automatic"},
};

// Row 0 has empty text and goes through NameOrPrefix, so it yields an empty string rather than "#
// 0".
const S_EnumText C_Texts_Name_E_SecurityMechanism[] = {
    {0, L""},
    {1, L"AES128"},
    {2, L"GMAC"},
};

// Only 1 and 3 are listed; 2 prints as "# 2".
const S_EnumText C_Texts_Name_E_ApplicationContext[] = {
    {1, L"По лог. имени без шифрования"},
    {3, L"По лог. имени с шифрованием"},
};

// The one table with a negative key; its getter prints unlisted values signed.
const S_EnumText C_Texts_Name_E_DLMSClientType[] = {
    {-1, L"Неизвестно"},
    {0, L"Публичный"},
    {1, L"Считыватель"},
    {2, L"Конфигуратор"},
    {3, L"Инициативный"},
    {10, L"Произвольный"},
    {11, L"Коммуникационный модуль"},
};

// Keys 0 to 4; an unlisted summary prints as "# " and the number.
const S_EnumText C_Texts_Name_E_ResultSummary[] = {
    {0, L"Не было выполнения"},
    {1, L"Ошибка"},
    {2, L"Частично выполнено"},
    {3, L"Успешно"},
    {4, L"Не требовалось"},
};

const S_EnumText C_Texts_Name_E_MeterObjectState[] = {
    {0, L"Не инициализирован"},
    {1, L"Занят выполнением сценария"},
    {2, L"Ожидает команды"},
    {3, L"Результаты скрипта готовы"},
    {4, L"Завершил работу (штатно)"},
    {5, L"Завершил работу ошибкой "},
};

// Read commands sit below 200 and write commands at 200 and above, most writes at their read's
// number plus 200, e.g. GetClock 1 and SetClock 201. Numbers such as 203, 205 and 215 are
// unlisted.
const S_EnumText C_Texts_Name_E_ScriptCmdTag[] = {
    {0, L"Unknown"},
    {1, L"GetClock"},
    {2, L"GetCalendar"},
    {3, L"GetPassport"},
    {4, L"GetProfile"},
    {5, L"Test"},
    {6, L"GetCurReadings"},
    {7, L"GetPushSettings"},
    {8, L"GetInterfaces"},
    {9, L"GetSecurity"},
    {10, L"GetLimiters"},
    {11, L"GetRelay"},
    {12, L"CM_Get"},
    {13, L"FWUprgadeGet"},
    {14, L"MOST_Get"},
    {15, L"GetStatus"},
    {16, L"GSM_AT_Get"},
    {17, L"Ethernet_Get"},
    {18, L"AUSPD_GetMeters"},
    {200, L"SetArea???? It is not command!"},
    {201, L"SetClock"},
    {202, L"SetCalendar"},
    {204, L"SetProfile"},
    {207, L"SetPushSettings"},
    {208, L"SetInterfaces"},
    {209, L"SetSecurity"},
    {210, L"SetLimiters"},
    {211, L"SetRelay"},
    {212, L"CM_Set"},
    {213, L"FWUprgadeSet"},
    {214, L"MOST_Set"},
    {216, L"GSM_AT_Set"},
    {217, L"Ethernet_Set"},
};

// Every key is a single byte except 65535, which lies outside one byte and names the unknown tag.
const S_EnumText C_Texts_Name_E_DLMS_PDU_TAG[] = {
    {1, L"InitiateRequest"},
    {8, L"InitiateResponse"},
    {14, L"ConfirmedServiceError"},
    {96, L"AARQ"},
    {97, L"AARE"},
    {98, L"RLRQ"},
    {99, L"RLRE"},
    {192, L"GetRequest"},
    {193, L"SetRequest"},
    {194, L"EventNotificationRequest"},
    {195, L"ActionRequest"},
    {196, L"GetResponse"},
    {197, L"SetResponse"},
    {199, L"ActionResponse"},
    {216, L"ExceptionResponse"},
    {65535, L"Unknown"},
};

// Shares its keys with C_Codes_DataAccessResult below; 65535 is the row whose text says no result
// code was set.
const S_EnumText C_Texts_Name_E_DLMS_DataAccessResult[] = {
    {0, L"ОК"},
    {1, L"Аппаратный сбой"},
    {2, L"Временный сбой"},
    {3, L"Чтение/запись запрещена"},
    {4, L"Объект не определён"},
    {9, L"Класс объекта несовместим"},
    {11, L"Объект недоступен"},
    {12, L"Тип несовместим"},
    {13, L"Нарушение области доступа"},
    {14, L"Блок данных недоступен"},
    {15, L"Длительная операция перрвана"},
    {16, L"Нет выполнения длительной операции"},
    {17, L"Длительная запись прервана"},
    {18, L"Нет выполнения длительной записи"},
    {19, L"Неправильный номер блока"},
    {250, L"Общая ошибка"},
    {65535, L"Код результата не установлен"},
};

// A subset of the data-access keys: 17 to 19 and 65535 are not listed, so they print as "Ошибка #
// " and the number.
const S_EnumText C_Texts_Name_E_DLMS_ActionResult[] = {
    {0, L"ОК"},
    {1, L"Аппаратный сбой"},
    {2, L"Временный сбой"},
    {3, L"Чтение/запись запрещена"},
    {4, L"Объект не определён"},
    {9, L"Класс объекта несовместим"},
    {11, L"Объект недоступен"},
    {12, L"Тип несовместим"},
    {13, L"Нурашение области доступа"},
    {14, L"Блок данных недоступен"},
    {15, L"Длительная операция перрвана"},
    {16, L"Нет выполнения длительной операции"},
    {250, L"Общая ошибка"},
};

// Keys are sparse and run up to 8201; any gap prints as "ICID # " and the number.
const S_EnumText C_Texts_Name_E_COSEM_ICID[] = {
    {0, L"<->"},
    {1, L"Data"},
    {3, L"Register"},
    {4, L"Extended"},
    {5, L"Demand"},
    {6, L"RegisterActivation"},
    {7, L"ProfileGeneric"},
    {8, L"Clock"},
    {9, L"ScriptTable"},
    {10, L"Schedule"},
    {11, L"SpecialDayTable"},
    {12, L"AssociationSN"},
    {15, L"AssociationLN"},
    {17, L"SAPAssignment"},
    {18, L"ImageTransfer"},
    {19, L"LocalPortSetup"},
    {20, L"ActivityCalendar"},
    {21, L"RegisterMonitor"},
    {22, L"SingleActionSchedule"},
    {23, L"IEC_HDLC_Setup"},
    {24, L"TwistedPairSetup"},
    {25, L"MBUS_SlavePortSetup"},
    {26, L"UtilityTables"},
    {27, L"ModemConfiguration"},
    {28, L"AutoAnswer"},
    {29, L"AutoCnnect"},
    {30, L"DataProtection"},
    {40, L"PushSetup"},
    {41, L"UDP_Setup"},
    {42, L"IPV4_Setup"},
    {43, L"MACAddressSetup"},
    {44, L"PPP_Setup"},
    {45, L"GPRS_ModemSetup"},
    {46, L"SMTP_Setup"},
    {47, L"GSMDiagnostic"},
    {48, L"IPv6_Setup"},
    {50, L"S_FSK_PhyMAC_Setup"},
    {51, L"S_FSK_ActiveInitiator"},
    {52, L"S_FSK_MAC_SynchronizationTimeouts"},
    {53, L"S_FSK_MAC_Counters"},
    {55, L"LLC_Setup"},
    {56, L"S_FSK_ReportingSystemList"},
    {57, L"LLC_Type1_Setup"},
    {58, L"LLC_Type2_Setup"},
    {59, L"LLC_Type3_Setup"},
    {61, L"RegisterTable"},
    {62, L"CompactData"},
    {63, L"StatusMapping"},
    {64, L"SecurySetup"},
    {65, L"ParameterMonitor"},
    {67, L"SensorManager"},
    {68, L"Arbitrator"},
    {70, L"DisconnectControl"},
    {71, L"Limiter"},
    {72, L"MBUS_Client"},
    {73, L"WirelessModeQChannel"},
    {74, L"MBUS_MasterPortSetup"},
    {76, L"MBUS_ServerPortSetup"},
    {77, L"MBUS_Diagnostic"},
    {80, L"LLC_SSSC_Setup"},
    {81, L"PRIME_PLC_PhysicalLayerCounters"},
    {82, L"PRIME_PLC_MAC_Setup"},
    {83, L"PRIME_PLC_MAC_FunctionalParameters"},
    {84, L"PRIME_PLC_MAC_Counters"},
    {85, L"PRIME_PLC_NetworkAdministrationData"},
    {86, L"PRIME_PLC_ApplicationIdentification"},
    {90, L"G3_PLC_MAC_LayerCounters"},
    {91, L"G3_PLC_MAC_Setup"},
    {92, L"G3_PLC_loWPAN_AdaptationLayerSetup"},
    {101, L"ZigBee_SAS_Startup"},
    {102, L"ZigBee_SAS_Join"},
    {103, L"ZigBee_SAS_APS_Fragmentation"},
    {104, L"ZigBee_NetworkControl"},
    {105, L"ZigBee_TunnelSetup"},
    {111, L"Account"},
    {112, L"Credit"},
    {113, L"Charge"},
    {115, L"TokenGateway"},
    {1000, L"NoSelectOrError"},
    {5240, L"ExtendedGSMSettings"},
    {5241, L"ExtendedGSMDiagnostic"},
    {5242, L"RFSetup"},
    {5243, L"RFDiagnostic"},
    {8200, L"TableManager"},
    {8201, L"AdvProfileFilter"},
};

// One of three unit tables that share keys, with the Russian and English abbreviation tables
// below; 58, 59, 68, 69 and 73 to 251 are in none of them.
const S_EnumText C_Texts_Name_E_COSEM_Unit[] = {
    {0, L""},
    {1, L"Время (годы)"},
    {2, L"Время (месяцы)"},
    {3, L"Время (недели)"},
    {4, L"Время (дни)"},
    {5, L"Время (часы)"},
    {6, L"Время (минуты)"},
    {7, L"Время (секунды)"},
    {8, L"Угол (градусы)"},
    {9, L"Температура (градусы цельсия)"},
    {10, L"Валюта (рубли)"},
    {11, L"Длина (метры)"},
    {12, L"Скорость (метры в секунду)"},
    {13, L"Объём (кубические метры)"},
    {14, L"Корректированный объём (кубические метры)"},
    {15, L"Поток (кубические метры в час)"},
    {16, L"Корректированный поток (метры в час)"},
    {17, L"Поток (кубические метры в сутки)"},
    {18, L"Корректированный поток (кубические метры в сутки)"},
    {19, L"Объём (литры)"},
    {20, L"Масса (килограммы)"},
    {21, L"Сила (ньютоны)"},
    {22, L"Механическая энергия (Джоули, ньютон на метр)"},
    {23, L"Давление (паскали)"},
    {24, L"Давление (бары)"},
    {25, L"Энергия (джоули)"},
    {26, L"Тепловая мощность (Джоуль/час)"},
    {27, L"Активная мощность (ватты)"},
    {28, L"Полная мощность (вольт-амперы)"},
    {29, L"Реактивная мощность (вары)"},
    {30, L"Активная энергия (ватт·час)"},
    {31, L"Полная энергия (вольт-амперы·час)"},
    {32, L"Реактивная энергия (вары·час)"},
    {33, L"Ток (амперы)"},
    {34, L"Заряд (кулоны)"},
    {35, L"Напряжение (вольты)"},
    {36, L"Напряжённость электрического поля (вольт / метр)"},
    {37, L"Электрическая ёмкость (фарады)"},
    {38, L"Электрическое сопротивление (омы)"},
    {39, L"Удельное сопротивление (ом·м²/метр)"},
    {40, L"Магнитный поток (вебер)"},
    {41, L"Магнитная индукция (тесла)"},
    {42, L"Напряжённость магнитного поля (ампер / метр)"},
    {43, L"Индуктивность (генри)"},
    {44, L"Частота (герцы)"},
    {45, L"Постоянная ПУ для активной энергии (импульс на ватт-час)"},
    {46, L"Постоянная ПУ для реактивной энергии (импульс на вар-час)"},
    {47, L"Постоянная ПУ для полной энерегии (импульс на ампер-час)"},
    {48, L"Технические потери в трасформаторах (квадратный вольт-час)"},
    {49, L"Технические потери в линиях (квадратный ампер-час)"},
    {50, L"Поток массы (килограмм в секунду)"},
    {51, L"Электрическая проводимость (сименсы)"},
    {52, L"Температура (кельвины)"},
    {53, L"Постоянная ПУ для квадратного вольт-часа (импульс на квадратный вольт-час)"},
    {54, L"Постоянная ПУ для квадратного ампер-часа (импульс на квадратный ампер-час)"},
    {55, L"Постоянная прибора учёта воды (импульс на кубический метр)"},
    {56, L"Процент"},
    {57, L"Электрическая ёмкость (ампер-час)"},
    {60, L"Удельная энергия (ватт-час на кубический метр)"},
    {61, L"Теплотворная способность газа, число Воббе (джоуль на кубический метр)"},
    {62, L"Состав газовых смесей (молярный процент)"},
    {63, L"Объёмная плотность газа (грамм на кубический метр)"},
    {64, L"Динамическая вязкость газа (паскаль в секунду)"},
    {65, L"Удельная энергия (джоуль на килограмм)"},
    {66, L"Давление (грамм на квадратный сантиметр)"},
    {67, L"Давление (атмосферы)"},
    {70, L"Сила сигнала в децибелах относительно милливатта (децибел-милливатт)"},
    {71, L"Сила сигнала в децибелах относительно микровольта (децибел-микровольт)"},
    {72, L"Сила сигнала в децибелах, логарифмическое отношение (децибел)"},
    {252, L"Событие"},
    {253, L"Процент от номинала"},
    {254, L"Числовое значение"},
    {255, L"Счётчик"},
};

// Units without an abbreviation have empty rows, so GetSINameRU returns empty text both for these
// and for unlisted units.
const S_EnumText C_Texts_SINameRU_E_COSEM_Unit[] = {
    {0, L""},
    {1, L"лет"},
    {2, L"мес"},
    {3, L"нед"},
    {4, L"сут"},
    {5, L"ч"},
    {6, L"мин"},
    {7, L"с"},
    {8, L"°"},
    {9, L"°С"},
    {10, L"₽"},
    {11, L"м"},
    {12, L"м/с"},
    {13, L"м³"},
    {14, L"м³"},
    {15, L""},
    {16, L"м³/ч"},
    {17, L"м³/сут"},
    {18, L"м³/сут"},
    {19, L"л"},
    {20, L"кг"},
    {21, L"Н"},
    {22, L"Н·м"},
    {23, L"Па"},
    {24, L"бар"},
    {25, L"Дж"},
    {26, L"Дж/ч"},
    {27, L"Вт"},
    {28, L"В·А"},
    {29, L"вар"},
    {30, L"Вт·ч"},
    {31, L"В·А·ч"},
    {32, L"вар·ч"},
    {33, L"А"},
    {34, L"Кл"},
    {35, L"В"},
    {36, L"В/м"},
    {37, L"Ф"},
    {38, L"Ом"},
    {39, L"Ом·м"},
    {40, L"Вб"},
    {41, L"Тл"},
    {42, L"А/м"},
    {43, L"Гн"},
    {44, L"Гц"},
    {45, L""},
    {46, L""},
    {47, L""},
    {48, L"В²/ч"},
    {49, L"А²/ч"},
    {50, L"кг/с"},
    {51, L"См"},
    {52, L"К"},
    {53, L""},
    {54, L""},
    {55, L""},
    {56, L"%"},
    {57, L"А·ч"},
    {60, L"Вт·ч/м³"},
    {61, L"Дж/м³"},
    {62, L"Моль %"},
    {63, L"г/м³"},
    {64, L"Па·с"},
    {65, L"Дж/кг"},
    {66, L"г/см²"},
    {67, L"атм"},
    {70, L"дБм"},
    {71, L"дБмкВ"},
    {72, L"Дб"},
    {252, L""},
    {253, L"% ном"},
    {254, L""},
    {255, L""},
};

// Read through NameOrPrefix, so an empty row yields empty text but an unlisted unit yields "# "
// and the number.
const S_EnumText C_Texts_SINameEN_E_COSEM_Unit[] = {
    {0, L"a"},
    {1, L"a"},
    {2, L""},
    {3, L""},
    {4, L"d"},
    {5, L"h"},
    {6, L"min"},
    {7, L"s"},
    {8, L"°"},
    {9, L"°С"},
    {10, L"₽"},
    {11, L"m"},
    {12, L"m/s"},
    {13, L"m³"},
    {14, L"m³"},
    {15, L""},
    {16, L"m³/h"},
    {17, L"m³/d"},
    {18, L"m³/d"},
    {19, L"l"},
    {20, L"kg"},
    {21, L"N"},
    {22, L"N·m"},
    {23, L"Pa"},
    {24, L"bar"},
    {25, L"J"},
    {26, L"J/h"},
    {27, L"W"},
    {28, L"VA"},
    {29, L"var"},
    {30, L"Wh"},
    {31, L"VAh"},
    {32, L"varh"},
    {33, L"A"},
    {34, L"C"},
    {35, L"V"},
    {36, L"V/m"},
    {37, L"F"},
    {38, L"Ω"},
    {39, L"Ω·m"},
    {40, L"Wb"},
    {41, L"T"},
    {42, L"A/m"},
    {43, L"H"},
    {44, L"Hz"},
    {45, L""},
    {46, L""},
    {47, L""},
    {48, L"V²h"},
    {49, L"A²h"},
    {50, L"kg/s"},
    {51, L"S"},
    {52, L"K"},
    {53, L""},
    {54, L""},
    {55, L""},
    {56, L"%"},
    {57, L"Ah"},
    {60, L"Wh/m³"},
    {61, L"J/m³"},
    {62, L"Mol%"},
    {63, L"g/m³"},
    {64, L"Pa·s"},
    {65, L"J/kg"},
    {66, L"g/cm²"},
    {67, L"atm"},
    {70, L"dBm"},
    {71, L"dbµV"},
    {72, L"dB"},
    {252, L""},
    {253, L"% nom"},
    {254, L""},
    {255, L""},
};

// Keys match C_PhaseNumbers below, which holds the number GetNumber_E_ElmeterPashes returns for
// the same values.
const S_EnumText C_Texts_Name_E_ElmeterPashes[] = {
    {0, L"Неизвестно"},
    {1, L"Однофазный"},
    {2, L"Трёхфазный"},
    {3, L"Трёхфазный прямого подключения"},
    {4, L"Трёхфазный трансформаторного подключения"},
    {5, L"АУСПД"},
};

// Long, short Russian and English abbreviation tables for energy types share keys 0 to 6, and 0
// gives empty text in all three.
const S_EnumText C_Texts_Name_E_EnergyType[] = {
    {0, L""},
    {1, L"Активная энергия, экспорт"},
    {2, L"Активная энергия, импорт"},
    {3, L"Активная энергия"},
    {4, L"Полная энергия"},
    {5, L"Реактивная энергия, положительная"},
    {6, L"Реактивная энергия, отрицательная"},
};

const S_EnumText C_Texts_NameShort_E_EnergyType[] = {
    {0, L""},
    {1, L"АЭ+"},
    {2, L"АЭ-"},
    {3, L"АЭ"},
    {4, L"АП"},
    {5, L"РЭ+"},
    {6, L"РЭ-"},
};

const S_EnumText C_Texts_NameEngAbb_E_EnergyType[] = {
    {0, L""},
    {1, L"AE+"},
    {2, L"AE-"},
    {3, L"AE"},
    {4, L"FE"},
    {5, L"RE+"},
    {6, L"RE-"},
};

// Several keys have empty text and, through NameOrPrefix, return an empty string; unlisted tags
// print as "Tag # " and the number.
const S_EnumText C_Texts_Name_E_ProfileTag[] = {
    {0, L"н/о"},
    {1, L"Список каналов"},
    {2, L"Обнаруженные ПУ"},
    {3, L"Статусы ПУ"},
    {4, L"Статусы обмена"},
    {5, L"События"},
    {6, L"События параметризации"},
    {7, L""},
    {8, L""},
    {9, L""},
    {10, L""},
    {11, L"Единицы измерения суточного профиля"},
    {12, L"Профиль пасспортных данных"},
    {13, L"Журнал коррекций"},
    {14, L"Список протоколов"},
    {15, L""},
    {101, L"Часовой профиль"},
    {102, L"Стоп-кадр"},
    {103, L""},
    {104, L""},
    {301, L"События напряжения"},
    {302, L"События тока"},
    {303, L"События реле"},
    {304, L"События программирования"},
    {305, L"События внешних воздействий"},
    {306, L"События обмена"},
    {307, L"События контроля доступа"},
    {308, L"Журнал самодиагностики"},
    {309, L"Журнал превышения реактивной мощности"},
    {310, L"Журнал качетсва энергии"},
};

// Keys 1009 and 1010 carry the same text, so the returned name alone does not tell them apart.
const S_EnumText C_Texts_Name_E_MeterObjectID[] = {
    {0, L"Неизвестно"},
    {1001, L"Серийный номер коммуникационного модуля"},
    {1002, L"Модель коммуникационного модуля"},
    {1003, L"Версия прошивки коммуникационного модуля"},
    {1004, L"Название производителя коммуникационного модуля"},
    {1005, L"Дата изготовления коммуникационного модуля"},
    {1006, L"Версия протокола коммуникационного модуля"},
    {1007, L"Параметры автоподключения"},
    {1008, L"Настройки TCP/UDP"},
    {1009, L"Расширенные настройки GSM"},
    {1010, L"Расширенные настройки GSM"},
    {1011, L"Диагностика GSM"},
    {1012, L"Расширенная диагностика GSM"},
    {1013, L"Настройки IP4"},
    {1014, L"Настройки HDLC"},
    {1015, L"Настройки Push"},
};

const S_EnumText C_Texts_Name_E_PushReason[] = {
    {0, L"Отключен"},
    {1, L"Авария"},
    {2, L"Последний вздох"},
    {3, L"Подключение после 10 часов"},
};

const S_EnumText C_Texts_Name_E_PushRestrictionType[] = {
    {0, L"Нет"},
    {1, L"По диапазону дат"},
    {2, L"По диапазону записей"},
};

const S_EnumText C_Texts_Name_E_PushTransportService[] = {
    {0, L"TCP"},
    {1, L"UDP"},
    {2, L"FTP"},
    {3, L"SMTP"},
    {4, L"SMS"},
    {5, L"HDLC"},
    {6, L"M-BUS"},
    {7, L"ZigBee"},
    {8, L"DLMS Gateway"},
};

const S_EnumText C_Texts_Name_E_Push_MessageType[] = {
    {0, L"A-XDR"},
    {1, L"XML"},
};

const S_EnumText C_Texts_Name_E_PushOperationMethod[] = {
    {0, L"Без потверждения"},
    {1, L"Подтверждение доставки"},
    {2, L"Подтверждение приёма"},
};

const S_EnumText C_Texts_Name_E_ProtectionType[] = {
    {0, L"Аутентификация"},
    {1, L"Шифрование"},
    {2, L"Аутентификация+шифрование"},
    {3, L"Цифровая подпись"},
};

const S_EnumText C_Texts_Name_E_ProtectionKeyType[] = {
    {0, L"Пароль авторизации"},
    {1, L"Ключ шифрования"},
    {2, L"Согласованный ключ"},
};

// Keys are indices, not rates: value 5 gives the text "9600", and 10 or more prints as "# " and
// the number.
const S_EnumText C_Texts_Name_E_SerialPortSpeed[] = {
    {0, L"300"},
    {1, L"600"},
    {2, L"1200"},
    {3, L"2400"},
    {4, L"4800"},
    {5, L"9600"},
    {6, L"19200"},
    {7, L"38400"},
    {8, L"57600"},
    {9, L"115200"},
};

const S_EnumText C_Texts_Name_E_LCD_ButtonLPActions[] = {
    {0, L"Нет действия"},
    {1, L"Перейти на кадр 1"},
    {2, L"Перейти на кадр 1 и начать прокрутку"},
};

const S_EnumText C_Texts_Name_E_LCD_LightMode[] = {
    {0, L"Постоянная подсветка выключена"},
    {1, L"Подсветка включена"},
};

// Keys 0 to 6 and 101 to 104; a value in the gap prints as "# " and the number.
const S_EnumText C_Texts_Name_E_AutoConnectMode[] = {
    {0, L"Нет автоподключения"},
    {1, L"Немедленно"},
    {2, L"Только в окне связи"},
    {3, L"В окне связи (кроме аварийных)"},
    {4, L"SMS через публичную сеть"},
    {5, L"SMS через частную сеть"},
    {6, L"E-mail"},
    {101, L"Постоянное соединение"},
    {102, L"Постоянное соединение в окне связи"},
    {103, L"В окне связи - постоянно, аварийное - сразу"},
    {104, L"Соединение только при аварии"},
};

const S_EnumText C_Texts_Name_E_GSM_NetworkType[] = {
    {0, L"Не задан (определяется оператором)"},
    {1, L"2G"},
    {2, L"3G"},
    {3, L"4G"},
    {4, L"5G"},
    {5, L"NBIoT"},
};

const S_EnumText C_Texts_Name_E_GSM_Diagnostic_Status[] = {
    {0, L"Не зарегистрирован"},
    {1, L"Зарегистрирован в домашней сети"},
    {2, L"Поиск оператора"},
    {3, L"В регистрации отказано"},
    {4, L"Неизвестно"},
    {5, L"Зарегистрирован в роуминге"},
};

const S_EnumText C_Texts_Name_E_GSM_Diagnostic_CSD_Status[] = {
    {0, L"Не активно"},
    {1, L"Входящий вызов"},
    {2, L"Активно"},
};

const S_EnumText C_Texts_Name_E_GSM_Diagnostic_PDT_Status[] = {
    {0, L"Неактивно"},
    {1, L"GPRS"},
    {2, L"EDGE"},
    {3, L"UMTS"},
    {4, L"HSDPA"},
    {5, L"LTE/NBIoT"},
    {6, L"CDMA"},
};

const S_EnumText C_Texts_Name_E_ThresoldObjectType[] = {
    {0, L"Unknown"},
    {1, L"Voltage"},
    {2, L"Freq1"},
    {3, L"Freq2"},
    {4, L"PAMAX"},
    {5, L"PAMAX_P"},
    {6, L"DiffCur"},
    {7, L"Temp"},
    {8, L"TanPhi"},
    {9, L"PwrFact"},
    {10, L"FreqDev"},
};

// Several results share one error code (15 and 16, 17 and 18), so a code cannot be turned back
// into its result; 65535 maps to no error.
const S_EnumCode C_Codes_DataAccessResult[] = {
    {0, C_ERC_NoError},
    {1, C_ERC_EDHardWare},
    {2, C_ERC_ExtDevice},
    {3, C_ERC_DLMS_AccesDenied},
    {4, C_ERC_DLMS_ObjectUndefined},
    {9, C_ERC_DLMS_ClassInconsistent},
    {11, C_ERC_DLMS_Unavailable},
    {12, C_ERC_DLMS_Type},
    {13, C_ERC_DLMS_Scope},
    {14, C_ERC_DLMS_Block},
    {15, C_ERC_DLMS_LongAction},
    {16, C_ERC_DLMS_LongAction},
    {17, C_ERC_DLMS_LongSet},
    {18, C_ERC_DLMS_LongSet},
    {19, C_ERC_DLMS_DataBlock},
    {250, C_ERC_DLMS_OtherReason},
    {65535, C_ERC_NoError},
};

// Every code here also appears in C_Codes_DataAccessResult, so IsMeterAnswer_DataAccessResult,
// which scans only that table, also recognises each code produced here.
const S_EnumCode C_Codes_ActionResult[] = {
    {0, C_ERC_NoError},
    {1, C_ERC_EDHardWare},
    {2, C_ERC_ExtDevice},
    {3, C_ERC_DLMS_AccesDenied},
    {4, C_ERC_DLMS_ObjectUndefined},
    {9, C_ERC_DLMS_ClassInconsistent},
    {11, C_ERC_DLMS_Unavailable},
    {12, C_ERC_DLMS_Type},
    {13, C_ERC_DLMS_Scope},
    {14, C_ERC_DLMS_Block},
    {15, C_ERC_DLMS_LongAction},
    {16, C_ERC_DLMS_LongAction},
    {250, C_ERC_DLMS_OtherReason},
};

// Pairs of E_ElmeterPashes value and returned number, kept apart from the text table, so a new
// value needs a row in both.
const std::pair<int32_t, uint32_t> C_PhaseNumbers[] = {
    {0, 0},
    {1, 1},
    {2, 3},
    {3, 3},
    {4, 3},
    {5, 13},
};

} // namespace

// Each getter below binds one table to a fallback and a prefix; for unlisted values the prefix is
// the only visible difference.
UnicodeString GetName_E_ConnectType(E_ConnectType pValue) {
    return NameOrPrefix(C_Texts_Name_E_ConnectType, pValue, L"# ");
}

UnicodeString GetName_E_MeterProtocolIdent(E_MeterProtocolIdent pValue) {
    return NameOrPrefix(C_Texts_Name_E_MeterProtocolIdent, pValue, L"MetPr# ");
}

// GetFrStr_All of the connection record names its three transport fields through this.
UnicodeString GetName_E_TransportProtocolIdent(E_TransportProtocolIdent pValue) {
    return NameOrPrefix(C_Texts_Name_E_TransportProtocolIdent, pValue, L"TrPr# ");
}

UnicodeString GetName_E_SecurityMechanism(E_SecurityMechanism pValue) {
    return NameOrPrefix(C_Texts_Name_E_SecurityMechanism, pValue, L"# ");
}

UnicodeString GetName_E_ApplicationContext(E_ApplicationContext pValue) {
    return NameOrPrefix(C_Texts_Name_E_ApplicationContext, pValue, L"# ");
}

UnicodeString GetName_E_DLMSClientType(E_DLMSClientType pValue) {
    // The only enumeration with a negative member prints its number signed.
    const S_EnumText* tItem = FindItem(C_Texts_Name_E_DLMSClientType, pValue);
    if (tItem != nullptr && tItem->Text[0] != L'\0') {
        return tItem->Text;
    }
    // Example: an unlisted -5 gives "# -5", where UnsignedNumber would print its wrapped unsigned
    // value.
    return L"# " + Str_ConvertToString(static_cast<int>(pValue));
}

UnicodeString GetName_E_ResultSummary(E_ResultSummary pValue) {
    return NameOrPrefix(C_Texts_Name_E_ResultSummary, pValue, L"# ");
}

UnicodeString GetName_E_MeterObjectState(E_MeterObjectState pValue) {
    // Example: the unlisted 6 gives "Статус # 6".
    return NameOrPrefix(C_Texts_Name_E_MeterObjectState, pValue, L"Статус # ");
}

UnicodeString GetName_E_ScriptCmdTag(E_ScriptCmdTag pValue) {
    return NameOrPrefix(C_Texts_Name_E_ScriptCmdTag, pValue, L"CmdTag # ");
}

UnicodeString GetName_E_DLMS_PDU_TAG(E_DLMS_PDU_TAG pValue) {
    // Example: 200, a byte value not listed, prints as "PDU # 200".
    return NameOrPrefix(C_Texts_Name_E_DLMS_PDU_TAG, pValue, L"PDU # ");
}

UnicodeString GetName_E_DLMS_DataAccessResult(E_DLMS_DataAccessResult pValue) {
    // Example: the unlisted 20 prints as "Ошибка # 20".
    return NameOrPrefix(C_Texts_Name_E_DLMS_DataAccessResult, pValue, L"Ошибка # ");
}

UnicodeString GetName_E_DLMS_ActionResult(E_DLMS_ActionResult pValue) {
    return NameOrPrefix(C_Texts_Name_E_DLMS_ActionResult, pValue, L"Ошибка # ");
}

UnicodeString GetName_E_COSEM_ICID(E_COSEM_ICID pValue) {
    return NameOrPrefix(C_Texts_Name_E_COSEM_ICID, pValue, L"ICID # ");
}

UnicodeString GetName_E_COSEM_Unit(E_COSEM_Unit pValue) {
    return NameOrPrefix(C_Texts_Name_E_COSEM_Unit, pValue, L"# ");
}

UnicodeString GetSINameRU_E_COSEM_Unit(E_COSEM_Unit pValue) {
    // An unknown unit shows no abbreviation at all.
    const S_EnumText* tItem = FindItem(C_Texts_SINameRU_E_COSEM_Unit, pValue);
    return tItem == nullptr ? UnicodeString() : UnicodeString(tItem->Text);
}

UnicodeString GetSINameEN_E_COSEM_Unit(E_COSEM_Unit pValue) {
    // Unlike the Russian variant, an unlisted unit here gives "# " and the number rather than
    // empty text.
    return NameOrPrefix(C_Texts_SINameEN_E_COSEM_Unit, pValue, L"# ");
}

UnicodeString GetName_E_ElmeterPashes(E_ElmeterPashes pValue) {
    return NameOrPrefix(C_Texts_Name_E_ElmeterPashes, pValue, L"# ");
}

UnicodeString GetName_E_EnergyType(E_EnergyType pValue) {
    return NameOrPrefix(C_Texts_Name_E_EnergyType, pValue, L"# ");
}

UnicodeString GetNameShort_E_EnergyType(E_EnergyType pValue) {
    return NameOrPrefix(C_Texts_NameShort_E_EnergyType, pValue, L"# ");
}

UnicodeString GetNameEngAbb_E_EnergyType(E_EnergyType pValue) {
    return NameOrPrefix(C_Texts_NameEngAbb_E_EnergyType, pValue, L"# ");
}

UnicodeString GetName_E_ProfileTag(E_ProfileTag pValue) {
    return NameOrPrefix(C_Texts_Name_E_ProfileTag, pValue, L"Tag # ");
}

// From here to the last name getter, every one uses NameOrNumber, so an empty row also prints as
// "# " and its number.
UnicodeString GetName_E_MeterObjectID(E_MeterObjectID pValue) {
    return NameOrNumber(C_Texts_Name_E_MeterObjectID, pValue);
}

UnicodeString GetName_E_PushReason(E_PushReason pValue) {
    return NameOrNumber(C_Texts_Name_E_PushReason, pValue);
}

UnicodeString GetName_E_PushRestrictionType(E_PushRestrictionType pValue) {
    return NameOrNumber(C_Texts_Name_E_PushRestrictionType, pValue);
}

UnicodeString GetName_E_PushTransportService(E_PushTransportService pValue) {
    return NameOrNumber(C_Texts_Name_E_PushTransportService, pValue);
}

UnicodeString GetName_E_Push_MessageType(E_Push_MessageType pValue) {
    return NameOrNumber(C_Texts_Name_E_Push_MessageType, pValue);
}

UnicodeString GetName_E_PushOperationMethod(E_PushOperationMethod pValue) {
    return NameOrNumber(C_Texts_Name_E_PushOperationMethod, pValue);
}

UnicodeString GetName_E_ProtectionType(E_ProtectionType pValue) {
    return NameOrNumber(C_Texts_Name_E_ProtectionType, pValue);
}

UnicodeString GetName_E_ProtectionKeyType(E_ProtectionKeyType pValue) {
    return NameOrNumber(C_Texts_Name_E_ProtectionKeyType, pValue);
}

UnicodeString GetName_E_SerialPortSpeed(E_SerialPortSpeed pValue) {
    return NameOrNumber(C_Texts_Name_E_SerialPortSpeed, pValue);
}

UnicodeString GetName_E_LCD_ButtonLPActions(E_LCD_ButtonLPActions pValue) {
    return NameOrNumber(C_Texts_Name_E_LCD_ButtonLPActions, pValue);
}

UnicodeString GetName_E_LCD_LightMode(E_LCD_LightMode pValue) {
    return NameOrNumber(C_Texts_Name_E_LCD_LightMode, pValue);
}

UnicodeString GetName_E_AutoConnectMode(E_AutoConnectMode pValue) {
    return NameOrNumber(C_Texts_Name_E_AutoConnectMode, pValue);
}

UnicodeString GetName_E_GSM_NetworkType(E_GSM_NetworkType pValue) {
    return NameOrNumber(C_Texts_Name_E_GSM_NetworkType, pValue);
}

UnicodeString GetName_E_GSM_Diagnostic_Status(E_GSM_Diagnostic_Status pValue) {
    return NameOrNumber(C_Texts_Name_E_GSM_Diagnostic_Status, pValue);
}

UnicodeString GetName_E_GSM_Diagnostic_CSD_Status(E_GSM_Diagnostic_CSD_Status pValue) {
    return NameOrNumber(C_Texts_Name_E_GSM_Diagnostic_CSD_Status, pValue);
}

UnicodeString GetName_E_GSM_Diagnostic_PDT_Status(E_GSM_Diagnostic_PDT_Status pValue) {
    return NameOrNumber(C_Texts_Name_E_GSM_Diagnostic_PDT_Status, pValue);
}

UnicodeString GetName_E_ThresoldObjectType(E_ThresoldObjectType pValue) {
    return NameOrNumber(C_Texts_Name_E_ThresoldObjectType, pValue);
}

// Linear search of C_PhaseNumbers: value 2 returns 3, and an unlisted value returns 0, the same as
// value 0.
uint32_t GetNumber_E_ElmeterPashes(E_ElmeterPashes pValue) {
    const auto tIt = std::find_if(std::begin(C_PhaseNumbers), std::end(C_PhaseNumbers),
                                  [pValue](const auto& pItem) { return pItem.first == pValue; });
    return tIt == std::end(C_PhaseNumbers) ? 0 : tIt->second;
}

// Unlisted results fall back to C_ERC_DLMS_OtherReason, so 7 maps the same as 250; 65535 maps to
// C_ERC_NoError.
E_ErrorCode GetErrorCode_E_DLMS_DataAccessResult(E_DLMS_DataAccessResult pValue) {
    const S_EnumCode* tItem = FindItem(C_Codes_DataAccessResult, pValue);
    return tItem == nullptr ? C_ERC_DLMS_OtherReason : tItem->Code;
}

// True when pCode is any code other than C_ERC_NoError that the data-access table can produce,
// e.g. C_ERC_DLMS_Type. C_ERC_NoError is excluded even though two rows map to it.
bool IsMeterAnswer_DataAccessResult(E_ErrorCode pCode) {
    return pCode != C_ERC_NoError &&
           std::any_of(std::begin(C_Codes_DataAccessResult), std::end(C_Codes_DataAccessResult),
                       [pCode](const S_EnumCode& pItem) { return pItem.Code == pCode; });
}

// Same fallback as the data-access mapping: unlisted results, including 17 to 19 and 65535, give
// C_ERC_DLMS_OtherReason.
E_ErrorCode GetErrorCode_E_DLMS_ActionResult(E_DLMS_ActionResult pValue) {
    const S_EnumCode* tItem = FindItem(C_Codes_ActionResult, pValue);
    return tItem == nullptr ? C_ERC_DLMS_OtherReason : tItem->Code;
}

} // namespace Korvel::Elmeter

/*
 * Runs the update client's commands from the caller's thread. Each public command goes through
 * StartCmd, which checks that Init has run and that no earlier worker remains, stores the
 * call-back, sends the Start notice, makes a new T_UPD_ClnThread and hands it the command. The
 * worker keeps the outcome until GetResult finds it finished, takes its result and destroys it;
 * only then does CheckBusy let the next command start. UploadWares first lists each ware's folder
 * here, so a folder that cannot be listed stops the upload before any worker exists. GetResult and
 * the destructor both drop the worker through DeleteThread.
 */
#include "zr_update_client.h"

#include <exception>

#include <boost/asio/ip/address.hpp>

#include "zr_files.h"

namespace Korvel::System {

bool T_UPD_Client::IsAddressLiteral(const std::string& pAddress)
{
    // make_address only parses. A text that is not a numeric address, such as a host name, sets ec
    // instead of throwing.
    boost::system::error_code ec;
    boost::asio::ip::make_address(pAddress, ec);
    return !ec;
}

T_UPD_Client::~T_UPD_Client()
{
    // A command still running is terminated and waited for before the client's members are
    // destroyed.
    DeleteThread();
}

bool T_UPD_Client::Init(TError& pErr, const T_UPD_InitParams& pInitParams)
{
    // A second Init is refused and the first settings stay. The error is logged through the log
    // child made the first time.
    if (pvFlagInit) {
        pErr.Set_BadState(L"Повторная инциализация объекта T_UPD_Client", L"");
        LogErr(L"Ошибка инициализации клиента обновлений " + pErr.GetFrStr());
        return false;
    }
    pvInitParams = pInitParams;
    // Without a parent log, Log stays null, and LogMes and LogErr then write nothing.
    if (pvInitParams.Log != nullptr)
        Log = std::make_unique<TLog>(pvInitParams.Log, L"Клиент обновлений");
    pvFlagInit = true;
    LogMes_Hi(L"Клиент обновлений инициализирован");
    return true;
}

bool T_UPD_Client::TestConnect(TError& pErr, E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS,
                               T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    static constexpr S_StartTexts texts{L"Начато выполнение команды TestConnect",
                                    L"Поток создан. Передаю на выполнение TestConnect",
                                    L"Команда TestConnect успешно поставлена на выполнение",
                                    L"Ошибка запуска выполнения TestConnect: ", L"T_UPD_Client::TestConnect"};
    // The lambda captures by reference. StartCmd calls it before it returns, so pErr and the
    // arguments are still alive when the worker gets them.
    return StartCmd(pErr, texts, false, pBackFun, pBackFunParam, [&](T_UPD_ClnThread& pThread) {
        return pThread.TestConnect(pErr, pWare_ID, pWare_OS, pBackFun, pBackFunParam);
    });
}

bool T_UPD_Client::TestConnect(TError& pErr, T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    // The Unknown pair asks the server about no particular software.
    return TestConnect(pErr, C_SoftWare_Unknown, C_UPD_OS_Unknown, pBackFun, pBackFunParam);
}

bool T_UPD_Client::CheckUpdates(TError& pErr, bool pAutoDownload, T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    static constexpr S_StartTexts texts{L"Начато выполнение команды CheckUpdates",
                                    L"Поток создан. Передаю на выполнение CheckUpdates",
                                    L"Команда CheckUpdates успешно поставлена на выполнение",
                                    L"Ошибка запуска выполнения CheckUpdates: ", L"T_UPD_Client::CheckUpdates"};
    // true makes the settings' folders first. Of the commands here, only CheckUpdates passes it.
    return StartCmd(pErr, texts, true, pBackFun, pBackFunParam, [&](T_UPD_ClnThread& pThread) {
        return pThread.CheckUpdates(pErr, pAutoDownload, pBackFun, pBackFunParam);
    });
}

bool T_UPD_Client::GetWareList(TError& pErr, T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    static constexpr S_StartTexts texts{L"Начато выполнение команды GetWareList",
                                    L"Поток создан. Передаю на выполнение GetWareList",
                                    L"Команда GetWareList успешно поставлена на выполнение",
                                    L"Ошибка запуска выполнения GetWareList: ", L"T_UPD_Client::GetWareList"};
    return StartCmd(pErr, texts, false, pBackFun, pBackFunParam,
                    [&](T_UPD_ClnThread& pThread) { return pThread.GetWareList(pErr, pBackFun, pBackFunParam); });
}

template <typename TStart>
bool T_UPD_Client::StartCmd(TError& pErr, const S_StartTexts& pTexts, bool pWithFolders, T_UPD_BackFun pBackFun,
                            void* pBackFunParam, TStart pStart)
{
    // Start is null for UploadWares, which logs its own start with the count of wares.
    if (pTexts.Start != nullptr)
        LogMes_Hi(pTexts.Start);
    bool ok = false;
    try {
        // Nothing is called back before these checks pass.
        ok = CheckInit(pErr) && CheckBusy(pErr) && (!pWithFolders || CheckUpdateFolders(pErr));
        if (ok) {
            BackFun = pBackFun;
            BackFunParam = pBackFunParam;
            // Start is sent before the worker is made, so a caller can receive Start for a command
            // that then fails to start. That failure reaches only pErr and the log.
            BackFun_Start();
            ok = CreateThread(pErr);
        }
        if (ok) {
            LogMes_Hi(pTexts.Thread);
            // pStart is the only place the worker is given its command.
            ok = pStart(*ClnThread);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, pTexts.Method);
        ok = false;
    }
    if (ok)
        LogMes_Hi(pTexts.Success);
    else
        LogErr(pTexts.Error + pErr.GetFrStr());
    return ok;
}

bool T_UPD_Client::GetResult(TError& pErr, T_UPD_Result& pResult)
{
    // While a worker exists, its result is taken only once the worker reports finished. The worker
    // is then destroyed, which frees the client for a new command.
    if (ClnThread) {
        if (!ClnThread->IsFinished()) {
            pErr.Set_Busy(L"Команда ещё не завершена", L"");
            return false;
        }
        Result = ClnThread->TakeResult();
        DeleteThread();
    }
    // Without a worker, the result kept from the last fetch is returned again; before any command
    // this is the default one.
    pResult = Result;
    return true;
}

bool T_UPD_Client::CheckInit(TError& pErr) const
{
    if (pvFlagInit)
        return true;
    pErr.Set_BadState(L"Объект T_UPD_Client не инициализирован", L"");
    return false;
}

bool T_UPD_Client::CheckBusy(TError& pErr) const
{
    if (!ClnThread)
        return true;
    pErr.Set_BadState(L"Объект T_UPD_Client занят выполнением предыдущей команды", L"");
    return false;
}

bool T_UPD_Client::CheckUpdateFolders(TError& pErr) const
{
    // The three folders are made with their parents, in order. The first one that cannot be made
    // or reached stops the loop and is named in pErr. The inner error in created is dropped.
    for (const UnicodeString* folder : {&pvInitParams.UpdWorkFolder, &pvInitParams.WareFolder, &pvInitParams.NewFolder}) {
        TError created;
        bool ok = false;
        try {
            ok = File_CreateDirectories(created, *folder);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            pErr.Set_InvalidData(L"Неполучилось доступится к папке '" + *folder + L"'", L"");
            return false;
        }
    }
    return true;
}

bool T_UPD_Client::CreateThread(TError& pErr)
{
    // CheckBusy has already refused a second worker in StartCmd; this check covers any other
    // caller.
    if (ClnThread) {
        pErr.Set_CoderFool(L"T_UPD_Client::CreateThread. Объект потока уже создан ", L"");
        return false;
    }
    ClnThread = std::make_unique<T_UPD_ClnThread>(pvInitParams);
    return true;
}

void T_UPD_Client::DeleteThread()
{
    if (!ClnThread)
        return;
    try {
        // The worker is stopped and joined before its object is destroyed.
        if (ClnThread->IsStarted()) {
            ClnThread->Terminate();
            ClnThread->WaitFor();
        }
        ClnThread.reset();
    } catch (const std::exception&) {
        LogErr(L"Исключение в методе T_UPD_Client::DeleteThread");
        // Its thread may still run: destroying it here could destroy it under its own feet.
        static_cast<void>(ClnThread.release());
    }
}

void T_UPD_Client::BackFun_Start() const
{
    if (BackFun != nullptr)
        BackFun(BackFunParam, C_UPD_BFReason_Start, 1);
}

void T_UPD_Client::LogMes(const UnicodeString& pText, uint32_t pLevel) const
{
    // A message of level pLevel is written only when LogLevel is at least that. For example,
    // LogMes_Hi, at level 4, needs LogLevel 4 or more, and LogLevel 0 also silences LogErr.
    if (Log && pvInitParams.LogLevel >= pLevel)
        Log->Mes(pText, true);
}

void T_UPD_Client::LogErr(const UnicodeString& pText) const
{
    if (Log && pvInitParams.LogLevel != 0)
        Log->Err(pText, true);
}

// ---------------- the upload ----------------

bool T_UPD_Client::UploadWares(TError& pErr, S_UploadWareParams& pParams, T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    static constexpr S_StartTexts texts{nullptr, L"Поток создан. Передаю на выполнение UploadWare",
                                    L"Команда UploadWare успешно поставлена на выполнение",
                                    L"Ошибка запуска выполнения UploadWare: ", L"T_UPD_Client::UploadWare"};
    LogMes_Hi(L"Начато выполнение команды UploadWares. Кол-во систем к обновлению: " +
              Str_ToString_UInt(pParams.Wares.size()));
    T_UPD_ClnThread::S_UploadWareParams prepared;
    bool ok = true;
    try {
        // ok in the loop condition stops at the first ware whose folder cannot be listed. The
        // return below then comes before StartCmd, so no worker is made and nothing is sent.
        for (std::size_t i = 0; ok && i < pParams.Wares.size(); ++i) {
            const S_UploadWareParams::S_WareInfo& ware = pParams.Wares[i];
            LogMes_Hi(L"Подготавливаю список файлов для заливки '" + Get_Name_E_UPD_SoftWareID(ware.WareID) + L"'");
            T_UPD_ClnThread::S_UploadWareParams::S_WareInfo& record = prepared.Wares.emplace_back();
            record.WareID = ware.WareID;
            record.WareOS = ware.WareOS;
            record.AddWareIfNotExist = ware.AddIfNotExist;
            record.UploadOverwrite = ware.OverwriteFiles;
            ok = UploadWare_PrepareFiles(pErr, ware.SrcFolder, record);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, texts.Method);
        ok = false;
    }
    if (!ok) {
        LogErr(texts.Error + pErr.GetFrStr());
        return false;
    }
    // prepared is captured by reference and used while StartCmd runs, which is before UploadWares
    // returns.
    return StartCmd(pErr, texts, false, pBackFun, pBackFunParam, [&](T_UPD_ClnThread& pThread) {
        return pThread.UploadWare(pErr, prepared, pBackFun, pBackFunParam);
    });
}

bool T_UPD_Client::UploadWare_PrepareFiles(TError& pErr, const UnicodeString& pFolder,
                                           T_UPD_ClnThread::S_UploadWareParams::S_WareInfo& pWare)
{
    // Either failure, listing or relative paths, ends in one open error that names the folder.
    if (!pWare.Files.LoadList(pErr, pFolder, true) || !pWare.Files.CreateRelativePath(pErr, pFolder)) {
        pErr.Set_OpenError(L"Не удалось составить список файлов папки '" + pFolder + L"'", L"");
        return false;
    }
    // The per-file dump needs a level above 3, the same level LogMes_Hi needs. Below it the loop
    // is skipped entirely.
    if (Log && pvInitParams.LogLevel > 3) {
        LogMes_Hi(L"SrcFolder: " + pFolder);
        for (const T_UPD_FileInfoPTR& file : pWare.Files.Files) {
            LogMes_Hi(L"     FileName_Src:" + file->FileName_Src);
            LogMes_Hi(L"     GenericPath:" + file->GenericPath);
            LogMes_Hi(L"     TrgName:" + file->TrgName);
            LogMes_Hi(L"     TrgRelPath:" + file->TrgRelPath);
            LogMes_Hi(L"");
        }
    }
    return true;
}

} // namespace Korvel::System

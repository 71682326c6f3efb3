// SPDX-License-Identifier: GPL-2.0-or-later
#include "fakes/ScriptedPhone.h"

namespace quorvit::test {

void ScriptedPhone::logged(const std::string &call)
{
    calls.push_back(call);
    if (afterCall)
        afterCall(call);
}

std::int32_t ScriptedPhone::init(std::int32_t zero)
{
    logged("P2K_Init " + std::to_string(zero));
    return 0;
}

std::int32_t ScriptedPhone::getStatus()
{
    const std::int32_t answer = status;
    logged("P2K_GetStatus");
    return answer;
}

std::int32_t ScriptedPhone::volumeInfo(void *)
{
    const std::int32_t answer = freeSpace;
    logged("File_VolInfo");
    return answer;
}

std::int32_t ScriptedPhone::createFile(const char *phonePath, std::int32_t attributes)
{
    const std::string path = phonePath;
    const bool fails = failCreate.count(path) > 0;
    if (!fails) {
        files[path].clear();
        m_current = path;
        m_open = true;
    }
    logged("File_Create " + path + " " + std::to_string(attributes));
    return fails ? -1 : 7;
}

std::int32_t ScriptedPhone::writeFile(const void *data, std::uint32_t count)
{
    const std::uint32_t length = count & 0xFFFFu;
    const bool fails = !m_open || failWrite.count(m_current) > 0;
    if (!fails)
        files[m_current].append(length ? static_cast<const char *>(data) : "", length);
    logged("File_Write " + std::to_string(count));
    return fails ? 5 : 0;
}

std::int32_t ScriptedPhone::closeFile()
{
    m_open = false;
    logged("File_Close");
    return 0;
}

std::int32_t ScriptedPhone::deleteFile(const char *phonePath)
{
    logged(std::string("File_Delete ") + phonePath);
    if (failDelete.count(phonePath))
        return 3;
    if (refuseDelete.count(phonePath))
        return phone::kNotKnownIfThere;
    if (files.erase(phonePath) > 0)
        return 0;
    return cannotTellMissing ? phone::kNotKnownIfThere : phone::kNoSuchFile;
}

std::vector<std::string> ScriptedPhone::fileCalls() const
{
    std::vector<std::string> out;
    for (const auto &call : calls)
        if (call != "P2K_GetStatus")
            out.push_back(call);
    return out;
}

} // namespace quorvit::test

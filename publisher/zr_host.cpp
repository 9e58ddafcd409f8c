/*
 * Passes a method name and its strings to the runtime's host bridge and returns the bridge's
 * answer. The logging variant adds a line built from the name and the argument count when that
 * answer is false.
 */
#include "publisher/zr_host.h"

#include "engine/log.h"
#include "engine/runtime.h"

namespace zr {

std::string argumentSignature(std::size_t argumentCount) {
    static const char* const kSignatures[] = {"()", "(String GameObjectName)", "(String GameObjectName,String Method)",
                                              "(String GameObjectName,String Method,String CallbackValue)"};
    // Counts 0 to 3 index the table; a larger one, say 4, gives "(4 Strings)" and stays clear of
    // the array's end.
    return argumentCount < 4 ? kSignatures[argumentCount] : "(" + std::to_string(argumentCount) + " Strings)";
}

std::string missingInterfaceLine(const std::string& method, std::size_t argumentCount) {
    return "接口：" + method + argumentSignature(argumentCount) + "没有实现";
}

bool callHost(const std::string& method, const std::vector<std::string>& args) {
    return eng::runtime().host().call(method, args);
}

bool callHostOrLog(const std::string& method, const std::vector<std::string>& args) {
    if (callHost(method, args)) return true;
    eng::log::info(missingInterfaceLine(method, args.size()));
    return false;
}

}  // namespace zr

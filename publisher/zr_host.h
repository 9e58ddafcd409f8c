#pragma once
// Calls of the publisher's services into the host activity, by method name with zero to
// three strings, through the runtime's host bridge. A call the host cannot take is logged
// as the publisher's tools expect: "接口：" + method + the argument signature + "没有实现".
#include <string>
#include <vector>

namespace zr {

// "()", "(String GameObjectName)", "(String GameObjectName,String Method)" or
// "(String GameObjectName,String Method,String CallbackValue)" for 0 to 3 arguments.
std::string argumentSignature(std::size_t argumentCount);
// The failure line of a call of `method` with `argumentCount` strings.
std::string missingInterfaceLine(const std::string& method, std::size_t argumentCount);

// Calls the host; true when it took the call. Nothing is logged.
bool callHost(const std::string& method, const std::vector<std::string>& args = {});
// Calls the host and logs the failure line when it could not take the call.
bool callHostOrLog(const std::string& method, const std::vector<std::string>& args = {});

}  // namespace zr

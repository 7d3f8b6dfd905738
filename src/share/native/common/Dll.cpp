// Dll.cpp - the portable parts of the entry point wrapper.
#include "Dll.h"

#include "ErrorHandling.h"

namespace DllFunctionSupport {

std::string conversionOperatorName(const char* signature) {
    // GCC writes "DllFunction<T>::operator T() const [with T = void*]", Clang
    // "... [T = void *]": the type after "T = " names the instance.
    const std::string text = signature ? signature : "";
    const std::string marker = "T = ";
    const size_t start = text.find(marker, text.rfind('['));
    if (text.rfind('[') == std::string::npos || start == std::string::npos) {
        return qualifiedFunctionName(signature);
    }
    const size_t typeStart = start + marker.size();
    const size_t typeEnd = text.find_first_of(";]", typeStart);
    const std::string type = normalTypeSpelling(text.substr(typeStart, typeEnd - typeStart));
    return "DllFunction<" + type + ">::operator " + type;
}

void raiseNotAvailable(const std::string& name, const WideString& libraryPath,
                       const char* signature) {
    std::wostringstream message;
    message << tstrings::decodeUtf8(name) << L"() function is not available in " << libraryPath;
    const std::string function = conversionOperatorName(signature);
    throw makeJpError(std::runtime_error(tstrings::encodeUtf8(message.str())),
                      SourcePosition{__FILE__, function.c_str(), __LINE__});
}

} // namespace DllFunctionSupport

// Arbitrary bytes as the two arrays of the icon transfer form: each read alone as a bitmap, then
// both as the mask and colour of an icon (or the mask alone, for a monochrome one).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <QGuiApplication>

#include "model/TaskIcon.h"

namespace {

VARIANT ArrayOf(const std::string& bytes)
{
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_UI1;
    array.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (array.parray && !bytes.empty())
        std::memcpy(array.parray->pvData, bytes.data(), bytes.size());
    return array;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool monochrome = input.ConsumeBool();
    const std::string mask = input.ConsumeRandomLengthString(size);
    const std::string colour = input.ConsumeRemainingBytesAsString();
    CTaskIcon reader;
    for (const std::string* bytes : {&mask, &colour})
        DeleteObject(reader.BitmapFromArray(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size()));
    VARIANT maskArray = ArrayOf(mask);
    VARIANT colourArray = ArrayOf(colour);
    if (monochrome)
        VariantClear(&colourArray);
    DestroyIcon(reader.IconFromArrays(&maskArray, &colourArray));
    if (maskArray.vt != VT_EMPTY || colourArray.vt != VT_EMPTY)
        __builtin_trap();  // both arrays are destroyed, whatever they held
    return 0;
}

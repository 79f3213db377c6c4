/*
 * Pins down who owns what in the OLE strings, variants and safe arrays, and which error a wrong
 * call gets. A string goes into a variant, from there into an array as a copy, and comes out as
 * another copy, so each of these is freed by itself. The tests share no state.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/Ole.h"

TEST(Ole, NarrowStringsKeepTheirBytesAndEndInZeros)
{
    BSTR text = SysAllocStringByteLen("/usr/lib/a b", 12);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringByteLen(text), 12u);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "/usr/lib/a b");
    // Twelve bytes of text are followed by two zeros, at 12 and 13. The string comparison above
    // needs just the first, so the second is read by itself.
    EXPECT_EQ(reinterpret_cast<const char*>(text)[13], '\0');
    SysFreeString(text);
    // With no source the three bytes are zero, and the fourth one compared belongs to the
    // terminator.
    BSTR zeros = SysAllocStringByteLen(nullptr, 3);
    EXPECT_EQ(std::memcmp(zeros, "\0\0\0\0", 4), 0);
    SysFreeString(zeros);
    SysFreeString(nullptr);
}

TEST(Ole, VariantArraysStoreCopiesAndFreeThemOnDestroy)
{
    SAFEARRAYBOUND bound{3, 0};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
    ASSERT_NE(array, nullptr);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringByteLen("libc.so.6", 9);
    LONG index = 1;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &text), S_OK);
    VariantClear(&text);  // the array keeps its own copy
    EXPECT_EQ(text.vt, VT_EMPTY);

    // Passed in without VariantInit, so the getter cannot be expected to free an old value; a
    // string read into it is cleared before the next read.
    VARIANT out;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.bstrVal), "libc.so.6");
    VariantClear(&out);
    index = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY) << "elements start empty";

    // Three elements from 0 make 0 to 2 valid, so these are the nearest indexes outside.
    for (LONG outside : {-1, 3}) {
        EXPECT_EQ(SafeArrayPutElement(array, &outside, &out), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetElement(array, &outside, &out), DISP_E_BADINDEX);
    }
    LONG low = -9;
    LONG high = -9;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &high), DISP_E_BADINDEX);

    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_ARRAY | VT_VARIANT;
    // From here the variant owns the array: clearing holder destroys it, and only the copy may be
    // used afterwards.
    holder.parray = array;
    VARIANT copy;
    VariantInit(&copy);
    EXPECT_EQ(VariantCopy(&copy, &holder), S_OK);
    EXPECT_NE(copy.parray, array);
    EXPECT_EQ(VariantClear(&holder), S_OK);  // the sanitizer build shows any leak or double free
    index = 1;
    EXPECT_EQ(SafeArrayGetElement(copy.parray, &index, &out), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.bstrVal), "libc.so.6");
    VariantClear(&out);
    VariantClear(&copy);
}

TEST(Ole, ByteVectorsAndTheirLocks)
{
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->cbElements, 1u);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(bytes, &data), S_OK);
    std::memcpy(data, "BM\x10\x00", 4);
    // A refused destroy leaves the array whole, so it can be unlocked, read and destroyed below.
    EXPECT_EQ(SafeArrayDestroy(bytes), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(bytes), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(bytes), E_UNEXPECTED);
    LONG index = 1;
    BYTE value = 0;
    EXPECT_EQ(SafeArrayGetElement(bytes, &index, &value), S_OK);
    EXPECT_EQ(value, 'M');
    EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);

    SAFEARRAY* none = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(none, nullptr) << "an empty array is an array";
    LONG high = 0;
    SafeArrayGetUBound(none, 1, &high);
    // Lower bound plus count minus one: 0 + 0 - 1.
    EXPECT_EQ(high, -1);
    SafeArrayDestroy(none);

    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr) << "one dimension only";
    EXPECT_EQ(SafeArrayCreateVector(VT_ERROR, 0, 2), nullptr) << "no such element type";
}

// The library exports its operations, including those its headers define inline.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{

TEST(Exports, OperationsAreInTheLibrary)
{
    void* lib = dlopen(TENSEL_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* const names[] = {
        // Defined inline in the headers, exported all the same.
        "_ZNK4Veko4Mat4mlERKS0_",       // Mat4::operator*(const Mat4&) const
        "_ZN4Veko4Mat4mLERKS0_",        // Mat4::operator*=(const Mat4&)
        "_ZNK4Veko4Vec4mlERKNS_4Mat4E", // Vec4::operator*(const Mat4&) const
        "_ZN4Veko4Vec4mLERKNS_4Mat4E",  // Vec4::operator*=(const Mat4&)
        "_ZN4Veko4Vec3aSEOS0_",         // Vec3::operator=(Vec3&&)
        "_ZNK4Veko4Vec33dotERKS0_",     // Vec3::dot
        "_ZNK4Veko4Vec35crossERKS0_",   // Vec3::cross
        "_ZN4Veko4Vec34normEv",         // Vec3::norm
        "_ZNK4Veko4Vec37getNormEv",     // Vec3::getNorm
        // A sample of the others.
        "_ZN4Veko4Vec3C1ERKS0_",                           // Vec3(const Vec3&)
        "_ZN4Veko4Vec3C1EOS0_",                            // Vec3(Vec3&&)
        "_ZN4Veko4Vec3pLERKS0_",                           // Vec3::operator+=
        "_ZNK4Veko4Mat46getInvEv",                         // Mat4::getInv
        "_ZN4Veko4Mat4C1ENS_7SpecialE",                    // Mat4(Special)
        "_ZN4Veko9Mat4ProxyaSEf",                          // Mat4Proxy::operator=(float)
        "_ZNK4Veko9Vec3ProxycvfEv",                        // Vec3Proxy::operator float
        "_ZN4Veko7Vec3App9LerpArrayEPNS_4Vec3EPKS1_S4_fi", // Vec3App::LerpArray
        "_ZN4Veko5Debug5PrintEPKcRKNS_4Mat3E",             // Debug::Print(name, Mat3)
        "_ZNK4Veko4Mat36getInvEv",                         // Mat3::getInv
    };
    for (const char* name : names)
    {
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    dlclose(lib);
}

} // namespace

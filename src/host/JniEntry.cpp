// The phone's entry: the Java renderer's nativeInit(width, height), called on the GL
// thread when its surface is created. Built only where a JDK provides jni.h.
#if defined(COURTSIDE_HAVE_JNI) && __has_include(<jni.h>)
#include <jni.h>

#include "host/NativeInit.h"

extern "C" JNIEXPORT void JNICALL Java_org_courtside_lib_CourtsideRenderer_nativeInit(
    JNIEnv* env, jobject renderer, jint width, jint height)
{
    (void)env;
    (void)renderer;
    courtside_native_init(static_cast<int>(width), static_cast<int>(height));
}
#endif

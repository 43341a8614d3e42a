#pragma once
// The identifiers of the Bidvane type library: the XSLT extension class Xformix and its dispatch
// interface IXformix. The client creates the class by CLASS_Xformix (CreateComObject, ComObj.h)
// and adds it to a processor under XformixNamespaceURI.

#include <cstdint>

inline constexpr const char* LIBID_Bidvane = "{41603897-C713-44A3-BF01-0F6C7B4B2305}";
inline constexpr const char* IID_IXformix = "{1673F38B-C0FD-4F11-A334-F99C4B2468E3}";
inline constexpr const char* CLASS_Xformix = "{BFFC7FF0-2221-4DA8-97FB-5C758FE14B13}";

inline constexpr const char* XformixNamespaceURI = "quarnel-extensions-1.0";

// Dispatch ids of IXformix.
inline constexpr int32_t DISPID_ProcessAttribute = 1;
inline constexpr int32_t DISPID_Formula_TransformLotAmount = 2;
inline constexpr int32_t DISPID_Formula_ViewBidPrice = 3;
inline constexpr int32_t DISPID_Formula_ViewLotPrice = 7;
inline constexpr int32_t DISPID_Formula_ViewItemPrice = 8;
inline constexpr int32_t DISPID_ConvertByNodeExchangeRate = 9;

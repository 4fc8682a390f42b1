// Hit-testing geometry: rectangle tests, distances to shapes, angles, point rotation, Bezier points, polygons.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/types.h"

// Rectangles; all bounds inclusive.
bool _InRect(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
bool _InRectO(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// A may have its corners in any order, B must be ordered.
bool _RectXRect(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1, int32_t BX2, int32_t BY2);
// 1 when B's outline crosses A, 2 when B lies inside A, 0 otherwise.
int32_t _RectPRect(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1, int32_t BX2,
                   int32_t BY2);
// Grows Rect to contain (X, Y).
void CVSetplim(TRect& Rect, int32_t X, int32_t Y);

// Distances. The segment routine answers 1,000,000 for "far", the shape routines 2,147,483,647.
double _DistPoint2Point(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
double _DistPoint2Line(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
double _DistPoint2Seg(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Points are mapped to round(Zoom * (p - Origin) + Offset) before measuring; (X, Y) is not.
double _DistPoint2Polyline(int32_t X, int32_t Y, const TPoint* Points, int32_t PointCount, int32_t OriginX,
                           int32_t OriginY, int32_t OffsetX, int32_t OffsetY, double ZoomX, double ZoomY,
                           int32_t PenWidth, bool Closed);
double CVDist2Box(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled, int32_t PenWidth);
double CVDistPoint2Ellipse(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                           int32_t PenWidth);

// Angles in radians.
double CVArcCos(double X);
double CVAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
double CVAngle2(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
double CVAngle3(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);

// Rotation about a centre; Angle in degrees, positive turns counter-clockwise on screen.
void CVRotatePoint(int32_t& X, int32_t& Y, double Angle, int32_t CenterX, int32_t CenterY);
void CVRotatePoints(std::span<TPoint> Points, double Angle, int32_t CenterX, int32_t CenterY);

// Fills Points[0 .. Count - 1] (at most the span's size) with the cubic curve; P0 itself is not among them.
void CVBezier2D4Controls(TPoint P0, TPoint P1, TPoint P2, TPoint P3, std::span<TPoint> Points, int32_t Count);

// Even-odd rule.
bool CVISPointInPoly(int32_t X, int32_t Y, std::span<const TPoint> Points);
bool CVISPointInPoly2(int32_t X, int32_t Y, const TPoint* Points, int32_t PointCount, int32_t OriginX, int32_t OriginY,
                      int32_t OffsetX, int32_t OffsetY, double ZoomX, double ZoomY);

// Constrains (X, Y) so that the segment from the anchor is horizontal, vertical or diagonal.
void _CastPolySelCC(int32_t AnchorX, int32_t AnchorY, int32_t& X, int32_t& Y);

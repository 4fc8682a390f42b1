convert source.png -compress none BMP3:bits24.bmp

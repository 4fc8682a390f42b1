convert source.png -colors 12 -compress none BMP3:bits4.bmp

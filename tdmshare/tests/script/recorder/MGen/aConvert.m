function varargout = aConvert(model, varargin)
  varargout = record('aConvert', model, varargin, nargout);
end
